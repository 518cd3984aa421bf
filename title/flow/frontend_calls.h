// What the flow asks of the front end, the layer above it: the per-frame step and draw of the
// pages, the menu's input step, the pages a game opens or ends on and the end-of-game dialog.
// The flow names no front-end routine; the front end fills this record once
// (`frontend_calls_install_pages`, run by the title's start routine before the globals are
// built; tests that step the flow with its pages run it themselves). Until then every call does
// nothing, so the flow runs without pages in its own tests.
#pragma once

#include <cstdint>

#include "flow/session_input.h"

namespace title {

struct FrontendCalls {
  void (*update)();                          // per frame, before any drawing
  void (*render)();                          // the current page
  void (*menu_update)(SessionInput* input);  // the current page's input
  void (*log_open_page)();                   // logs the page the flow takes over from
  void (*open_intro)();
  void (*open_main)(uint32_t reset_cursor);
  void (*open_start_page)();
  void (*open_mode_select)();
  void (*open_ingame_page)();
  void (*open_pause_menu)(uint32_t reset_cursor);
  // The end-of-game dialog over the game page; it continues to the local score page.
  void (*open_game_over_dialog)();
  // The end-of-game dialog waits for the awards' write and for the settings' save.
  void (*mark_award_pending)();
  void (*mark_save_pending)();
};

// Replaces every routine; each must be set.
void frontend_calls_install(const FrontendCalls& calls);
// The installed routines (routines that do nothing before any install).
const FrontendCalls& frontend_calls();

}  // namespace title
