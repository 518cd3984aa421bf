// The front end's pages that a game opens or ends on, its per-frame step and draw, and the intro.
// The flow reaches them only through the record it calls (flow/frontend_calls.h), which
// `frontend_calls_install_pages` fills with these; the join page's records the set-ups read live
// with the flow (flow/join_records.h).
#pragma once

#include <cstdint>

#include "flow/join_records.h"
#include "flow/session_input.h"
#include "frontend/menu/menu_state.h"
#include "frontend/popup_dialog.h"

namespace title {

// Per frame, before any drawing: entry k of the colour block = {r w, g w, b w, UI_K1} from colour
// tunable k (a weight of 0 gives opaque black). A tunable with a component that is not finite
// gives black and is logged once for the run.
void frontend_update();
// The current page: the text line pair, the panel fills and the front-end glow pair (held open
// by the scene pass), and its screen rectangles.
void frontend_render();

// Opens the intro (page 0, no back handler); the start-up calls it.
void menu_open_intro();
// Fills the flow's record of front-end routines with the pages below; the title's start routine
// runs it before the globals are built.
void frontend_calls_install_pages();
// The end-of-game dialog's continuation: the local score page.
void open_local_scores(SessionInput* controls, MenuItemRef item);

// The main menu (page 1: play, multiplayer, leaderboards, achievements, options, exit); clears
// the session's current user.
void menu_open_main(uint32_t reset_cursor);
// The page after the owning user was lost: no items, so A, Start and B all open the main menu.
void menu_open_start_page();
// The join page after a multiplayer game or a game started from it, else the mode page.
void menu_open_mode_select();
// The page that accompanies a running game (page 0: draw only, no items, no handlers, no title).
void menu_open_ingame_page();
// The scoreboard of the current game, read afresh each frame.
void ingame_page_draw();
// The pause menu of a running game (page 2: resume, options, leaderboards, achievements, end
// game) over the game.
void menu_open_pause_menu(uint32_t reset_cursor);
// The local score page of the owner's mode, after a game; the session's owner becomes the current
// user, and the friends' list opens with the user's own row about in the middle.
void menu_open_leaderboards();

}  // namespace title
