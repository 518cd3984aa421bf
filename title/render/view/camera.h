// The free-look camera: Back + RB on the first pad toggles `free_look`; while it is on, the sticks
// and triggers fly `camera_matrix`, which the scene view then uses.
#pragma once

#include <cstdint>

#include "foundation/pad_inputs.h"
#include "foundation/vector_types.h"

namespace title {

// 1 while the toggle chord is still held after it toggled.
extern uint8_t free_look_toggle_latch;

// Once per frame, with the first pad's inputs as the frame read them (null: no pad yet). The
// camera polls nothing itself.
void camera_update(const PadInputs* first_pad);
// Radial dead zone with rescaling: keeps the stick's direction, length 0 at the threshold.
void stick_dead_zone(Point2& out, float x, float y);

}  // namespace title
