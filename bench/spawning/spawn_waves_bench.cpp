// The timed director's waves at levels 46, 79 and 400 through the real factory (factory calls,
// CPU time, allocations per wave), and the placement query at its worst: four players and a
// clearance nothing satisfies, so all 32 candidates are drawn and tested. Clearing the world
// between waves is not timed. The shapes are not loaded here, so the classes draw nothing.
#include <benchmark/benchmark.h>

#include "bench/spawning/spawn_bench_world.h"

#include "bench/support/allocation_counter.h"
#include "foundation/random.h"
#include "objects/enemy_count.h"
#include "objects/game_state.h"
#include "flow/scripted_mode.h"
#include "flow/spawn_factory.h"
#include "flow/spawn_pacing.h"
#include "flow/spawn_placement.h"
#include "objects/cell_grids.h"
#include "objects/object_lists.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "world/arena.h"

namespace {

using title::Point2;

using spawn_bench::Ship;

void ResetWorld() {
  spawn_bench::reset_world();
  title::game_state.time_limit = 180.0f;
}


void BM_TimedWave(benchmark::State& state) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  ResetWorld();
  title::world_alloc<Ship>(Point2{0.0f, 0.0f});
  int64_t waves = 0;
  int64_t objects = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    title::spawn_pacing.resume_delay = title::kTimerRest;
    title::spawn_pacing.wave_timer = title::kTimerRest;
    title::spawn_pacing.level = level;
    title::spawn_pacing.kill_weight = 0;
    title::spawn_pacing.collected = 0;
    title::spawn_pacing.attractor_cooldown = 0;
    title::spawn_pacing.gate_cooldown = 0;
    const int32_t before = spawn_bench::count_objects();
    const uint64_t allocs_before = bench_support::allocation_count();
    title::timed_director_update();
    allocations += bench_support::allocation_count() - allocs_before;
    state.PauseTiming();
    objects += spawn_bench::count_objects() - before;
    ++waves;
    title::objects_delete_all();
    title::world_alloc<Ship>(Point2{0.0f, 0.0f});
    state.ResumeTiming();
  }
  state.counters["objects_per_wave"] =
      static_cast<double>(objects) / static_cast<double>(waves);
  state.counters["allocs_per_wave"] =
      static_cast<double>(allocations) / static_cast<double>(waves);
  title::objects_delete_all();
}
BENCHMARK(BM_TimedWave)->Arg(46)->Arg(79)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_PlacementImpossibleClearance(benchmark::State& state) {
  ResetWorld();
  for (const Point2 p :
       {Point2{-200, -100}, Point2{200, -100}, Point2{-200, 100}, Point2{200, 100}}) {
    title::world_alloc<Ship>(p);
  }
  Point2 out{};
  for (auto _ : state) {
    title::arena_point_away_from_players(out, 1.0e5f);
    benchmark::DoNotOptimize(out);
  }
  title::objects_delete_all();
}
BENCHMARK(BM_PlacementImpossibleClearance);

}  // namespace
