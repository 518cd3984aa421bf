// The world the spawning benchmarks run in: an empty arena of the game's size at 60 frames a
// second, a fresh game state, a seeded generator, and a ship class that only stands there.
#pragma once

#include <cstdint>

#include "foundation/random.h"
#include "frontend/game_flow_pages.h"
#include "flow/flow_calls_install.h"
#include "flow/game_state_reset.h"
#include "flow/spawn_factory.h"
#include "objects/cell_grids.h"
#include "objects/object_lists.h"
#include "objects/player_base.h"
#include "foundation/frame_clock.h"
#include "world/arena.h"

namespace spawn_bench {

class Ship : public title::PlayerBase {
 public:
  explicit Ship(const title::Point2& p) : PlayerBase(p, "Player") {}
  void update() override {}
  void harmful_touch(title::GameObject*) override {}
};

// Deletes every object and starts a fresh game state of mode 0 in the arena.
inline void reset_world() {
  title::objects_delete_all();
  title::cell_grids_create();
  title::flow_calls_install();
  title::frontend_calls_install_pages();
  title::game_state_reset(0);
  title::arena_extent_x = title::kArenaExtentX;
  title::arena_extent_y = title::kArenaExtentY;
  title::frame_time = 1.0f / 60.0f;
  title::rng_seed(title::game_rng, 7);
  title::spawn_seen_reset();
}

inline int32_t count_objects() {
  int32_t n = 0;
  const title::ObjectList& all = title::object_lists[title::kListAllObjects];
  for (const title::ListNode* p = all.next; p->owner != nullptr; p = p->next) ++n;
  return n;
}

}  // namespace spawn_bench
