// The game-mode page (page 3): the six single-player modes, the way into a one-player game.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

// Opens the page; refresh_friends 1 also refreshes the friends' board of the current user.
void menu_open_mode_page(uint8_t refresh_friends);
// The mode page, or the join page when the last game was a multiplayer one.
void menu_open_mode_select();
// The popup dialog's continuation from the main menu's single-player choice.
void mode_page_continue(SessionInput* controls, MenuItemRef item);
// The unlock commands' routine: 0 locks every mode, 1 unlocks all, 2 unlocks the next one.
void mode_unlock_command(int32_t argument);

}  // namespace title
