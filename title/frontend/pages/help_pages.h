// The help topic list (page 9) and the help pages as other pages open them.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

// The help topic list; reset non-zero puts the cursor on the current mode's topic in a game.
void menu_open_help_list(uint8_t reset);
// The help page of a mode slot (0..5) with the back handler. With item_id non-zero the page has
// one item of that id whose handler is item_handler (a first choice: the item starts the game);
// with 0 it has no items.
void menu_open_help_page(int32_t slot, MenuHandler back_handler, int32_t item_id,
                         MenuHandler item_handler);

}  // namespace title
