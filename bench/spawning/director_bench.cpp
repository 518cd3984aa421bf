// The other modes' director with many enemies alive: a quiet frame of mode 5 (which walks every
// entity to count the chasers) and of mode 1, by the number of live entities; and the heaviest
// single events through the real factory (a late mixed wave, a late ring phase with its third
// ring, a late triple phase, a mode-3 wall), with objects and allocations per event. Four players
// stand in the arena so every placement tests them. Clearing the world between events is not
// timed; the shapes are not loaded, so the classes draw nothing.
#include <benchmark/benchmark.h>

#include "bench/spawning/spawn_bench_world.h"

#include "bench/support/allocation_counter.h"
#include "foundation/random.h"
#include "objects/enemies/dodger.h"
#include "objects/type_ids.h"
#include "flow/director.h"
#include "flow/director_constants.h"
#include "objects/enemy_count.h"
#include "objects/game_state.h"
#include "flow/spawn_factory.h"
#include "objects/cell_grids.h"
#include "objects/enemies/chaser.h"
#include "objects/entity.h"
#include "objects/game_object.h"
#include "objects/object_lists.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "world/arena.h"

namespace {

using title::Point2;

using spawn_bench::Ship;

void AddPlayers() {
  for (const Point2 p :
       {Point2{-200, -100}, Point2{200, -100}, Point2{-200, 100}, Point2{200, 100}}) {
    title::world_alloc<Ship>(p);
  }
}

void ResetWorld(int32_t mode) {
  spawn_bench::reset_world();
  title::game_state.game_mode = title::game_mode_from_number(mode);
  title::game_state.slot_count = 1;
  title::director_state_reset();
  AddPlayers();
}

// A frame with a long pause left: the countdown and the early-end tests only.
void BM_DirectorQuietFrame(benchmark::State& state) {
  const int32_t mode = static_cast<int32_t>(state.range(0));
  const int32_t enemies = static_cast<int32_t>(state.range(1));
  ResetWorld(mode);
  // One harmful Chaser holds mode 5's pause, so no event runs.
  title::world_alloc<title::Entity>(Point2{0.0f, 0.0f}, title::kTypeChaser, "Chaser")->flags |=
      title::kFlagHarmful;
  for (int32_t i = 0; i < enemies; ++i) {
    title::Entity* e = title::world_alloc<title::Entity>(
        Point2{static_cast<float>(i % 400) - 200.0f, static_cast<float>(i / 400)},
        // Harmful, but not one of the chasers mode 5 waits for.
        title::kTypeDodger, "Dodger");
    e->flags |= title::kFlagHarmful;
  }
  title::active_enemy_count = enemies;
  for (auto _ : state) {
    title::director_state.pause = 100.0f;
    title::director_update();
    benchmark::DoNotOptimize(title::director_state.pause);
  }
  state.counters["entities"] = enemies;
  title::objects_delete_all();
}
BENCHMARK(BM_DirectorQuietFrame)
    ->ArgsProduct({{1, 5}, {100, 500, 2000}})
    ->ArgNames({"mode", "entities"});

enum class EventKind { kLateMix, kRingPhase, kTriplePhase, kWall };

void Prepare(EventKind kind) {
  title::DirectorState& d = title::director_state;
  d.progress = 200.0f;
  d.pause = -0.01f;
  switch (kind) {
    case EventKind::kLateMix: d.phase = 0; break;
    case EventKind::kRingPhase:
      d.phase = 2;
      d.phase_code = title::kSpawnChaser;
      d.phase_count = 12;
      break;
    case EventKind::kTriplePhase:
      d.phase = 3;
      d.phase_count = 1;
      break;
    case EventKind::kWall: d.progress = 25.0f; break;
  }
}

void Run(EventKind kind) {
  switch (kind) {
    case EventKind::kLateMix: title::mix_phase_step(); return;
    case EventKind::kRingPhase: title::ring_phase_step(); return;
    case EventKind::kTriplePhase: title::triple_phase_step(); return;
    case EventKind::kWall: title::director_mode3_event(); return;
  }
}

void BM_DirectorEvent(benchmark::State& state) {
  const auto kind = static_cast<EventKind>(state.range(0));
  ResetWorld(kind == EventKind::kWall ? 3 : 1);
  int64_t events = 0;
  int64_t objects = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Prepare(kind);
    const int32_t before = spawn_bench::count_objects();
    const uint64_t allocs_before = bench_support::allocation_count();
    state.ResumeTiming();
    Run(kind);
    state.PauseTiming();
    allocations += bench_support::allocation_count() - allocs_before;
    objects += spawn_bench::count_objects() - before;
    ++events;
    title::objects_delete_all();
    AddPlayers();
    state.ResumeTiming();
  }
  state.counters["objects_per_event"] =
      static_cast<double>(objects) / static_cast<double>(events);
  state.counters["allocs_per_event"] =
      static_cast<double>(allocations) / static_cast<double>(events);
  title::objects_delete_all();
}
BENCHMARK(BM_DirectorEvent)
    ->Arg(static_cast<int>(EventKind::kLateMix))
    ->Arg(static_cast<int>(EventKind::kRingPhase))
    ->Arg(static_cast<int>(EventKind::kTriplePhase))
    ->Arg(static_cast<int>(EventKind::kWall))
    ->ArgName("late_mix0_ring1_triple2_wall3")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
