// What the rest of the world asks of the capture zones.
#pragma once

#include "foundation/vector_types.h"

namespace title {

// True when the circle overlaps any live member of the capture-zone list.
bool capture_zone_contains(const Point2& point, float radius);

}  // namespace title
