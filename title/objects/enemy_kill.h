// The kill handling every entity death ends in: effects, debris, the kill marker, the award and
// drops, the kill cue and the deferred deletion, each of which the suppress bits can turn off.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"
#include "objects/kill_info.h"

namespace title {

class Entity;

// Suppress bits: a set bit leaves its step out.
inline constexpr uint32_t kKillNoEffects = 0x1;        // no shape effect, debris or kill marker
inline constexpr uint32_t kKillNoAward = 0x2;          // no award and no pickups
inline constexpr uint32_t kKillNoCue = 0x4;
inline constexpr uint32_t kKillNoDeletion = 0x8;       // the caller removes the victim itself
inline constexpr uint32_t kKillOwnColourDebris = 0x10;  // debris in the victim's colour, not white
// A killer nearer than this is taken as on the victim: the debris starts at its position.
inline constexpr float kill_debris_min_distance = 1.0f;
// How far out on the victim's radius the debris starts, toward the killer.
inline constexpr float kill_debris_rim_factor = 0.9f;

// The kill's line debris of the victim's shape (nothing when it does not resolve), in `colour`,
// flying with the source's velocity from the source's position, or, when the source is farther
// than `near_distance`, from `rim_factor` of the radius out toward it.
void entity_kill_debris(Entity& victim, const KillInfo& info, const Vec4& colour,
                        float near_distance, float rim_factor);

// Does nothing when the victim is already dead, so a second kill changes nothing.
void enemy_kill(Entity* victim, const KillInfo& info, uint32_t suppress);

}  // namespace title
