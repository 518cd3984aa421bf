// What the game flow and the frame ask of the power-ups by name (the touch pass, the versus drops,
// the labels' draw), so neither needs the class header.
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
// Glow-stroke labels over the power-ups, into the object glow pair the frame's object fill holds
// open.
void power_up_labels_draw();

}  // namespace title
