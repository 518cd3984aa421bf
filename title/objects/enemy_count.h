// The count of active enemies that the spawning paces itself by.
#pragma once

#include <cstdint>

namespace title {

// Objects carrying the counted flag (0x10000) that have not been destroyed yet.
extern int32_t active_enemy_count;

}  // namespace title
