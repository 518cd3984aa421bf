// The renderer's log category.
#pragma once

#include <cstdint>

namespace title {

uint16_t render_log_category();

}  // namespace title
