// The kill effect a shape names. Data picks it from a closed list; only the listed kinds run.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

struct ShapeRef;

// Runs the shape's effect at the position {x, y, 0, 0}: nothing for a null shape or the none
// effect; the two bursts through the burst routine; the coloured burst and the spray between
// the shape's colour and glow colour; any other kind does nothing and is logged once.
void call_slot0_if_set(const ShapeRef* shape, const Vec4& position);

// Where a burst goes; the particle emitter unless a test listens.
using BurstRoutine = void (*)(const Vec4& position, int32_t count, float speed);
// Replaces the burst routine (null restores the emitter); returns the one it replaced.
BurstRoutine shape_effects_set_burst_routine(BurstRoutine routine);

}  // namespace title
