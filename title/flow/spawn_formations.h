// Formations: several objects of one spawn code in a fixed shape (wall lines, a line between two
// points, the four corners, a random cluster, rings, paired rows), one factory call per object
// in the order written beside each. They keep no state and ignore the factory's results (a
// failed object leaves a gap). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"
#include "wave_script/spawn_codes.h"

namespace title {

// Wall lines number the walls by side: 0 y = -Y, 1 y = +Y, 2 x = -X, 3 x = +X. From kEdgeStart
// past the wall's start every kEdgeStep, facing inward; `force` goes to every call.
void spawn_line_along_edge(SpawnCode code, int32_t side, uint8_t force);
// Half a wall: halves 0 and 1 on the y walls (the negative and positive x half), 2 and 3 on the
// x walls; `opposite` moves the line to the facing wall.
void spawn_half_line_along_edge(SpawnCode code, int32_t half, uint8_t opposite);
// `count` objects at A + (i + kCentring) (B - A) / count.
void spawn_line_between(SpawnCode code, const Point2& a, const Point2& b, int32_t count);
void spawn_at_four_corners(SpawnCode code);
// `count` objects at centre + a random offset (up to 4 tries to land inside the arena), each
// with a random axis heading drawn after its position.
void spawn_cluster(SpawnCode code, const Point2& centre, float spread, int32_t count);
// Rings: object i of n at angle i / n of ring_angle_span (plus `start`), facing the centre.
void spawn_ring_around_lead(SpawnCode code, int32_t count, float radius);
void spawn_ring_around(SpawnCode code, int32_t count, const Point2& centre, float radius,
                       float start);
// 2 x count objects in pairs across the centre, on the line at right angles to `angle`, the
// innermost pair `first` from the centre, then every `spacing`; each faces the centre line.
void spawn_row_across(SpawnCode code, int32_t count, const Point2& centre, float angle, float first,
                      float spacing);

}  // namespace title
