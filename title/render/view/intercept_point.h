// Lead-target solver: where a shot leaving a mover at a given speed meets a moving target.
#pragma once

#include "foundation/vector_types.h"

namespace title {

// Writes the lead point for a shot of speed `speed` from the mover (p1, v1) at the target
// (p2, v2), scaled by the lead factor `lead`. Writes the target's position p2 when no meeting
// lies ahead, and also when the relative speed equals the shot speed exactly (the meeting-time
// divisor is zero there).
void intercept_point(Point2& out, const Point2& p1, const Point2& v1, const Point2& p2,
                     const Point2& v2, float speed, float lead);

}  // namespace title
