// The pages of the profile layer: the online leaderboard of one board and the score page after
// a game.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

// The online leaderboard page of board 0..5 with the caller's back handler; its read starts when
// the user is online.
void menu_open_online_leaderboard(int32_t board, MenuHandler back_handler, uint8_t flag);
// The score page after a game; the session's owner becomes the current user.
void menu_open_leaderboards();

}  // namespace title
