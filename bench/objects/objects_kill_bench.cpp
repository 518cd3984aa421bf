// CPU time of the kill path and the pickup pass: enemy_kill of a Chaser shot by a player (award,
// kill marker, drops, cue, deferral; the Chaser's shape is not loaded here, so no debris), and
// pickups_update over 300 pickups with four players, in reach or not.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "foundation/random.h"
#include "objects/sides.h"
#include "objects/cell_grids.h"
#include "objects/enemies/chaser.h"
#include "objects/enemy_kill.h"
#include "objects/kill_marker.h"
#include "objects/pickup.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"

namespace {

void ResetSides() {
  for (auto& s : title::game_state.sides) {
    s = {};
    s.multiplier = 1;
    s.next_milestone = 10;
    s.next_life_score = s.next_bomb_score = 100000;
  }
  title::game_state.side_count = title::game_state.slot_count = 1;
}

// Kills a batch of Chasers per round; the round's set-up and clean-up are not timed.
void BM_EnemyKillWithAwardAndDrops(benchmark::State& state) {
  constexpr int kBatch = 256;
  title::cell_grids_create();
  title::rng_seed(title::game_rng, 7);
  title::pickup_attract_range.value = 80.0f;
  ResetSides();
  title::PlayerBase* player = title::world_alloc<title::PlayerBase>(title::Point2{0.0f, 0.0f}, "");
  std::vector<title::Chaser*> victims(kBatch);
  int64_t pickups = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kBatch; ++i) {
      victims[i] = title::world_alloc<title::Chaser>(
          title::Point2{static_cast<float>(i % 16) * 30.0f, static_cast<float>(i / 16) * 30.0f});
    }
    state.ResumeTiming();
    for (title::Chaser* v : victims) {
      title::enemy_kill(v, {player, player, title::kCauseProjectile}, 0);
    }
    state.PauseTiming();
    for (title::ListNode* n = title::object_lists[title::kListPickups].next; n->owner != nullptr;
         n = n->next) {
      ++pickups;
    }
    title::kill_markers_expire();
    title::delete_all_pickups();
    title::objects_delete_deferred();
    ResetSides();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["pickups_per_kill"] = benchmark::Counter(
      static_cast<double>(pickups) / static_cast<double>(state.iterations() * kBatch));
  title::objects_delete_all();
  title::cell_grids_release();
}
BENCHMARK(BM_EnemyKillWithAwardAndDrops);

// 300 pickups in a ring; four players either far away (each pickup scans all four and homes on
// none) or in the middle (every pickup locks on and is pulled each round). Pickups do not move in
// this pass, so nobody ever gets close enough to collect.
void BM_PickupsUpdate300(benchmark::State& state) {
  const bool in_reach = state.range(0) != 0;
  title::rng_seed(title::game_rng, 7);
  title::pickup_attract_range.value = 200.0f;
  title::frame_time = 1.0f / 60.0f;
  ResetSides();
  const float player_at = in_reach ? 0.0f : 5000.0f;
  for (int i = 0; i < 4; ++i) {
    auto* p = title::world_alloc<title::PlayerBase>(
        title::Point2{player_at + static_cast<float>(i), player_at}, "");
    p->radius = 10.0f;
  }
  for (int i = 0; i < 300; ++i) {
    const float a = static_cast<float>(i) * 0.0209f;
    title::world_alloc<title::Pickup>(title::Point2{150.0f * std::cos(a), 150.0f * std::sin(a)},
                                      1);
  }
  for (auto _ : state) {
    title::pickups_update();
  }
  state.SetItemsProcessed(state.iterations() * 300);
  title::objects_delete_all();
}
BENCHMARK(BM_PickupsUpdate300)->Arg(0)->Arg(1);

}  // namespace
