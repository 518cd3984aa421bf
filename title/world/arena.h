// The arena: the axis-aligned rectangle about the origin that every moving object lives in, and
// the bounce tests that keep circles inside it or inside a smaller rectangle.
#pragma once

#include "foundation/vector_types.h"

namespace title {

// The arena's half width and half height, read at the moment of use.
extern float arena_extent_x;
extern float arena_extent_y;

// Keeps a circle inside the arena. No contact (a coordinate exactly on a limit is inside): false,
// nothing written. Contact: the position clamped into the limits and the normal written (+1 below
// a lower limit, -1 above an upper one).
bool arena_bounce_circle(Point2& position, Point2& normal, float radius);
// The same inside the rectangle [min + radius, max - radius].
bool rect_bounce_circle(Point2& position, Point2& normal, float radius, const Point2& min,
                        const Point2& max);

}  // namespace title
