// The world of the Spinner, dividing pair, chain, child spawner and capture zone tests: the wave
// world (grids, sides, seeded generator, call recorder) with these classes' tunables at their
// defaults, and helpers that wake objects past their appear phase.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/objects/capture_zone.h"
#include "game/objects/chain.h"
#include "game/objects/child_spawner.h"
#include "game/objects/dividing_pair.h"
#include "game/objects/spinner.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {

inline void Wake(title::GameObject& o) { o.flags &= ~static_cast<uint32_t>(title::kFlagAppearing); }

// Objects waiting in the deferred-delete queue, most recently queued first.
inline std::vector<title::GameObject*> QueuedForDeletion() {
  std::vector<title::GameObject*> out;
  for (title::GameObject* o = title::deferred_delete_head; o != nullptr; o = o->deferred_next) {
    out.push_back(o);
  }
  return out;
}

// How many words `before` must draw to reach the generator's current state; -1 beyond `limit`.
inline int WordsDrawnSince(title::MtRandom before, int limit = 200) {
  for (int n = 0; n <= limit; ++n) {
    if (std::memcmp(&before, &title::game_rng, sizeof before) == 0) return n;
    title::rng_next_u32(before);
  }
  return -1;
}

class ObjectsTwoWorld : public WaveWorld {
 protected:
  void SetUp() override {
    WaveWorld::SetUp();
    title::dividing_pair_divide_interval.value = 5.0f;
    title::dividing_pair_population_cap.value = 100;
    title::spinner_spin_per_offset.value = 0.3f;
    title::spinner_push_mode7.value = 0.1f;
    title::chain_turn_spread.value = 0.5f;
    title::chain_grow_interval.value = 0.6f;
    title::chain_regrow_delay.value = 1.5f;
    title::chain_shield_frames.value = 0;
    title::chain_max_segments.value = 12;
    title::chain_segments_per_hit.value = 1;
    title::chain_segment_hits_root.value = 0;
    title::spawned_child_damping.value = 0.92f;
    title::spawned_child_spring.value = 0.05f;
    title::spawned_child_velocity_match.value = 0.05f;
    title::spawned_child_min_radius.value = 3.0f;
    title::spawned_child_max_radius.value = 6.0f;
    title::spawned_child_pulse_rate.value = 5.0f;
    title::child_spawner_spawn_interval.value = 1.0f;
    title::child_spawner_spawn_batch.value = 1;
    title::child_spawner_initial_children.value = 40;
    title::child_spawner_max_children.value = 40;
    title::capture_zone_hold_time.value = 10.0f;
    title::capture_zone_radius.value = 80.0f;
    title::capture_zone_pushes_entities.value = 1;
  }
  void TearDown() override {
    WaveWorld::TearDown();
    EXPECT_EQ(title::dividing_pair_live_count, 0);
    EXPECT_EQ(title::spinner_count, 0);
  }
};

}  // namespace prismora::test
