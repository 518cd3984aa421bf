// What other objects ask of the capture zones (the members of the CaptureZone list, each a circle
// of its position and radius): does a circle overlap one, and the push that keeps pickups out.
#pragma once

#include <cstdint>

#include "objects/game_object.h"

namespace title {

// Below this squared distance from a zone's centre a pushed object gets a random kick instead of
// a push (no direction to push along).
inline constexpr float capture_zone_push_min_dist2 = 0.25f;

// 1 when the circle overlaps a zone of the list (dead zones included): (zone radius + radius)^2
// strictly above the squared distance. 0 otherwise.
int32_t capture_zone_contains(const Point2& point, float radius);
// Pushes the object's velocity away from every zone it overlaps, by the overlap times strength;
// near a zone's centre it gets a random kick (two draws) instead. The position is not changed.
void capture_zone_push_out(GameObject& object, float strength);

}  // namespace title
