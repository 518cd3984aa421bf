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
void gate_post_pair_link(GameObject* first, GameObject* second);
GameObject* shooter_construct(const Point2& position);
GameObject* tumbler_construct(const Point2& position);

// Classes that live in their own headers (declared here with the same signatures).
GameObject* charger_construct(const Point2& position);
GameObject* darter_construct(const Point2& position);
GameObject* dividing_pair_construct(const Point2& position);
// Partners both ways, the leader flag on the first; null-safe.
void dividing_pair_link(GameObject* first, GameObject* second);
GameObject* spinner_construct(const Point2& position);
GameObject* child_spawner_construct(const Point2& position);
GameObject* spiral_orbiter_construct(const Point2& position);
GameObject* inflater_construct(const Point2& position);
GameObject* proximity_shell_construct(const Point2& position);
GameObject* knockback_blob_construct(const Point2& position);
GameObject* fuse_target_construct(const Point2& position);
GameObject* wall_bouncer_construct(const Point2& position);
GameObject* arc_guard_construct(const Point2& position);
GameObject* chain_root_construct(const Point2& position, float heading);

}  // namespace title
