// The option list (page 4) and its controls and volume pages.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

void menu_open_options(uint32_t reset_cursor);
// Reopens the option list keeping its cursor: the back handler of the pages opened from it.
void options_reopen(SessionInput* controls, MenuItemRef item);
void menu_open_controls_options();
void menu_open_volume_options();
void menu_open_credits();

}  // namespace title
