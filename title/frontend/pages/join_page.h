// The multiplayer join page as other pages open it.
#pragma once

#include <cstdint>

namespace title {

// The join page (page 6); reset_cursor as menu_open takes it.
void menu_open_join_page(uint32_t reset_cursor);

}  // namespace title
