// The help topic list (page 9) and the help page of each single-player mode.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

void menu_open_help_list(uint8_t reset);
// A help page of kind 0..5 with the caller's back handler; with an item id other than 0 the page
// has that one item and its handler (the mode page's first choice starts the game through it).
void menu_open_help_page(int32_t kind, MenuHandler back_handler, int32_t item_id,
                         MenuHandler item_handler);

}  // namespace title
