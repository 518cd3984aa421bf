// The knock a hit gives the shielded enemies that do not die from it (the ArcGuard, the
// KnockbackBlob): the hitting object's velocity, blended toward its perpendicular by how far off
// the centre it struck.
#pragma once

#include <cmath>

#include "foundation/vector_types.h"

namespace title {

// Below this length a direction is taken as none.
inline constexpr float knock_min_length = 1.0e-4f;

// With n the unit vector from the source to the struck centre, b the source's velocity and u its
// direction: s = turn x (u.x n.y - n.x u.y), and the push is (1 - s) b + s (-b.y, b.x). A source
// on the centre or at rest has no side to push toward: s = 0 and the push is b itself (zero for a
// source at rest), so the velocities stay finite.
inline Point2 knock_push(const Point2& centre, const Point2& source_position,
                         const Point2& source_velocity, float turn) {
  const Point2& b = source_velocity;
  const float nx = centre.x - source_position.x;
  const float ny = centre.y - source_position.y;
  const float n_length = std::sqrt(nx * nx + ny * ny);
  const float b_length = std::sqrt(b.x * b.x + b.y * b.y);
  float s = 0.0f;
  if (n_length >= knock_min_length && b_length >= knock_min_length) {
    const float ux = b.x / b_length, uy = b.y / b_length;
    s = turn * (ux * (ny / n_length) - (nx / n_length) * uy);
  }
  return Point2{b.x + s * (-b.x - b.y), b.y + s * (b.x - b.y)};
}

}  // namespace title
