// The front end as the game flow reaches it. The flow and the front end call each other (the
// front end starts and reads the game; the flow steps, draws and opens the front end), and this
// is the one front-end header the flow includes: the front end's per-frame step and draw, the
// pages the flow opens (the game's own, the hubs a game ends on, the end-of-game dialog through
// the popup dialog's header, the intro at start-up) and the join page's records the set-ups
// read. Everything else of the front end is its own.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"
#include "frontend/popup_dialog.h"
#include "game/flow/session_input.h"

namespace title {

// One record per pad of the multiplayer join page (record i belongs to pad i).
struct JoinSlot {
  uint8_t joined;
  int32_t team;          // 0..3
  int32_t role;          // 0 none; 1 and 2: the two halves of a shared ship
  uint32_t held_bits;
  uint32_t pressed_bits;
  int32_t points_total;  // summed over the group's games by the end-of-game ranking
  int32_t last_place;
  int32_t last_points;
};

inline constexpr int32_t kJoinSlotCount = 4;
extern JoinSlot join_slots[kJoinSlotCount];
// The chosen game type 0..5 that the set-ups map to a mode.
extern int32_t selected_game_entry;
// 1: every team of the join page plays as its own side; 0: all players form one side.
extern int32_t competitive;

// Per frame, before any drawing: entry k of the colour block = {r w, g w, b w, UI_K1} from colour
// tunable k (a weight of 0 gives opaque black). A tunable with a component that is not finite
// gives black and is logged once for the run.
void frontend_update();
// The current page: the text line pair, the panel fills and the front-end glow pair (held open
// by the scene pass), and its screen rectangles.
void frontend_render();

// Opens the intro (page 0, no back handler); the start-up calls it.
void menu_open_intro();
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
