// The hub pages the other pages return to: the main menu and its return handler.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

// The main menu (page 1: play, multiplayer, leaderboards, achievements, options, exit).
void menu_open_main(uint32_t reset_cursor);
// Reopens the main menu keeping its cursor; a back handler and dialog continuation.
void main_menu_return(SessionInput* controls, MenuItemRef item);

}  // namespace title
