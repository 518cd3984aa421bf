// The score page after a game, as the profile layer opens it (the online leaderboard pages are
// in online/friends_board.h).
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

// The score page after a game; the session's owner becomes the current user.
void menu_open_leaderboards();

}  // namespace title
