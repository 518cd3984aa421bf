#include "render/view/intercept_point.h"

#include <cmath>

#include "render/device/render_constants.h"

namespace title {

void intercept_point(Point2& out, const Point2& p1, const Point2& v1, const Point2& p2,
                     const Point2& v2, float speed, float lead) {
  const float dx = p2.x - p1.x;
  const float dy = p2.y - p1.y;
  const float wx = v1.x - v2.x;
  const float wy = v1.y - v2.y;

  const float a = dx * dx + dy * dy;
  const float b = wx * dx + wy * dy;
  const float c = wx * wx + wy * wy;

  // The two multiply-adds are fused, as the solver's rounding is defined on them.
  const float e = std::fma(speed, speed, -c);
  const float disc = std::fma(b, b, a * e);
  if (!(disc >= kLevelLow)) {  // also takes a NaN discriminant to the target's position
    out.x = p2.x;
    out.y = p2.y;
    return;
  }

  // When the relative speed equals the shot speed the meeting-time divisor is zero; the target's
  // position is the only finite answer.
  const float divisor = c - speed * speed;
  if (divisor == kLevelLow) {
    out.x = p2.x;
    out.y = p2.y;
    return;
  }

  const float r = std::sqrt(disc);
  const float q = kLevelHigh / divisor;
  const float u1 = q * (r - b);
  const float u2 = q * (-b - r);
  if (u2 < kLevelLow && u1 < kLevelLow) {
    out.x = p2.x;
    out.y = p2.y;
    return;
  }

  // The roots are minus the meeting times: keep the non-positive ones and take the smaller.
  const float u1c = (u1 <= kLevelLow) ? u1 : kLevelLow;
  const float u2c = (u2 <= kLevelLow) ? u2 : kLevelLow;
  const float u = (u1c - u2c < kLevelLow) ? u1c : u2c;

  const float t = u * lead;
  out.x = wx * t + p2.x;
  out.y = wy * t + p2.y;
}

}  // namespace title
