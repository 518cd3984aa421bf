// What the game flow asks of the object classes it drives by name (power-ups, capture zones, the
// mode-4 edge markers), so the flow needs none of their class headers.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

class GameObject;

// Once per frame after the object step: every PowerUp pulls toward, or is touched by, one
// candidate player (its target when that is a player, else the nearest live one in reach).
void power_up_touch_pass();
// A PowerUp of the kind at the position, in its lists; null when none can be made.
GameObject* power_up_construct(const Point2& position, int32_t kind);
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
