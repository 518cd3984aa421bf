// The game flow's log category ("title", shared with the rest of the title's own lines).
#pragma once

#include <cstdint>

namespace title {

uint16_t GameLog();

}  // namespace title
