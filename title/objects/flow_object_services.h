// What the game flow asks of the model's object classes it drives by name (capture zones, the
// mode-4 edge markers), so the flow needs none of their class headers. The power-ups' share is in
// objects/power_ups/power_up_hooks.h.
#pragma once

#include "foundation/vector_types.h"

namespace title {

class GameObject;

// A CaptureZone at the position, in its lists; null when none can be made.
GameObject* capture_zone_construct(const Point2& position);
// A start position for a new CaptureZone.
void capture_zone_pick_position(Point2& out);
// Mode 4's per-frame edge-marker check, after the object updates: the touch test and the two
// awards, in single-player mode 4 until the session owner holds both.
void score_achievements_check();
// All edge markers dark, count 0 (the world reset, at the start of every game).
void arena_edge_markers_reset();

}  // namespace title
