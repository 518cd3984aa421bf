// The kill handling every entity death ends in: effects, debris, the kill marker, the award and
// drops, the kill cue and the deferred deletion, each of which the suppress bits can turn off.
#pragma once

#include <cstdint>

#include "game/objects/kill_info.h"

namespace title {

class Entity;

// Does nothing when the victim is already dead, so a second kill changes nothing.
void enemy_kill(Entity* victim, const KillInfo& info, uint32_t suppress);

}  // namespace title
