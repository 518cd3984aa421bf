// The multiplayer join page (page 6): pads join, teams form, a multiplayer game starts.
#pragma once

#include <cstdint>

namespace title {

void menu_open_join_page(uint32_t reset_cursor);
// Prepares a new group owned by the pad: the owner joined, every other slot free.
void join_page_reset(int32_t owner_pad);

}  // namespace title
