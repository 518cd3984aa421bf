// The spawn factory: the one routine that turns a spawn code 1..25 into one or two world objects
// with their cues. Directors, formations, wave scripts and the test actions all come through it.
// Main thread only, inside the game update.
#pragma once

#include <cstdint>

#include "flow/spawn_constants.h"
#include "foundation/vector_types.h"

namespace title {

class GameObject;

// 1 once a code has been asked for in this game: its first request plays cue 40.
extern uint8_t spawn_seen_flags[kSpawnCodeCount];

// Makes the objects of `code` at `position` (for code 19 the position is moved onto a wall and
// written back). `heading` is used by codes 12, 13 and 14 only; `force` lets code 5 through while
// attractor_spawn_block is set. Returns the object the code names (the second Darter, the first
// of a pair) or null. A code outside 0..25 makes nothing, plays nothing and is logged; a position
// or heading that is not finite is refused with a log line.
GameObject* spawn_entity_by_type(SpawnCode code, Point2& position, float heading, uint8_t force);

// Clears the first-spawn flags (and the once-per-game log of codes that made nothing).
void spawn_seen_reset();

// The object model's count of active enemies.
int32_t active_enemy_count_get();

// What makes the objects of each code: the class constructor (null when the class cannot make
// one), and for the linked pairs (9, 16) the routine that links two members (null-safe, the
// first becomes the leader). The heading reaches the codes that use it.
struct SpawnMakers {
  GameObject* (*make[kSpawnCodeCount])(const Point2& position, float heading);
  void (*link[kSpawnCodeCount])(GameObject* first, GameObject* second);
};
// The class constructors of the game.
const SpawnMakers& spawn_makers_real();
// Tests put fakes in place; null puts the real constructors back.
void spawn_makers_install(const SpawnMakers* makers);

}  // namespace title
