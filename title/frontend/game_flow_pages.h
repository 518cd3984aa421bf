// The front end's pages and records that the game flow opens and reads: the game's own pages
// (in-game, pause, mode selection, the end-of-game dialog, the local scores) and the join page's
// records with the choices the set-ups read.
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
