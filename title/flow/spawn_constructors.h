// The class constructors the spawn factory calls, one per class, each building its object with
// world_alloc and returning it (null when none can be made). The classes that are on hand get
// thin wrappers here; the others declare the same routines in their own class headers.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

class GameObject;

// Classes of the game that the spawning wraps.
GameObject* spin_homer_construct(const Point2& position);
GameObject* chaser_construct(const Point2& position);
GameObject* dodger_construct(const Point2& position);
GameObject* splitter_construct(const Point2& position);
GameObject* attractor_construct(const Point2& position);
GameObject* tail_leader_construct(const Point2& position);
// `variant` 1 is the Wanderer of the code without a cue.
GameObject* wanderer_construct(const Point2& position, float heading, uint8_t variant);
GameObject* wobble_chaser_construct(const Point2& position, float heading, float speed);
// One post, unpaired; gate_post_pair_link pairs two.
GameObject* gate_post_construct(const Point2& position);
GameObject* shooter_construct(const Point2& position);
GameObject* tumbler_construct(const Point2& position);

}  // namespace title
