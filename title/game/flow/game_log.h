// The game flow's log category ("title", shared with the rest of the title's own lines).
#pragma once

#include <cstdint>

#include "foundation/diag.h"

namespace title {

inline uint16_t GameLog() { return title_log_category(); }

}  // namespace title
