// What the enemy classes share on the Entity: their start flags, the wall reflection and the
// colour refresh from a tunable. Each class file states what it does in addition.
#pragma once

#include <cstdint>

#include "foundation/named_var.h"
#include "foundation/vector_types.h"
#include "objects/actor_math.h"
#include "objects/entity.h"

namespace title {

// Harmful on contact and appearing: what most enemy constructors add to the Entity flags.
inline constexpr uint32_t kFlagEnemyStart = kFlagHarmful | kFlagAppearing;

// The wall contact every class starts from: the velocity mirrored about the wall normal.
inline void enemy_wall_reflect(GameObject& o, const Point2& n) { velocity_reflect(o.velocity, n); }

// Copies the colour tunable into the object's colour (at construction and at each update, so a
// change shows at once).
inline void enemy_colour_refresh(GameObject& o, const TunableVec4& colour) {
  o.colour = {colour.value[0], colour.value[1], colour.value[2], colour.value[3]};
}

// The appear pulses of the classes that draw themselves are the Entity's appear rings
// (entity_draw_appear_rings): the same pulse, fold and growth.
static_assert(appear_pulse_fold == appear_ring_fold);

}  // namespace title
