// The multiplayer join page as other pages open it.
#pragma once

#include <cstdint>

namespace title {

// The join page (page 6); reset_cursor as menu_open takes it.
void menu_open_join_page(uint32_t reset_cursor);
// Prepares a new group owned by the pad: the owner joined, every other slot free.
void join_page_reset(int32_t owner_pad);

}  // namespace title
