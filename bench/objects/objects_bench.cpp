// World objects: one frame's step and draw of 1000 Chasers with no player and with four, the
// deferred deletion of 1000 entities that others may target against plain ones, and what a steady
// 1000-Chaser frame allocates and draws from the game's random generator.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_module_load.h"
#include "foundation/datamodule/data_type_registry.h"
#include "foundation/random.h"
#include "objects/cell_grids.h"
#include "objects/enemies/chaser.h"
#include "objects/entity_switches.h"
#include "objects/object_draw.h"
#include "objects/object_update.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "render/batch/quad_batch.h"
#include "render/batch/shape_points.h"
#include "render/batch/vertex_ring.h"
#include "foundation/frame_clock.h"
#include "bench/support/bench_world.h"
#include "tools/datac/datac_source.h"

namespace {

using namespace title;

using bench_world::BenchPlayer;
using bench_world::DrawAll;
using bench_world::StepAll;
using bench_world::WorldOnce;

// 1000 Chasers spread over the arena, past their appear phase, and `players` players.
void Populate(int players) {
  objects_delete_all();
  for (int i = 0; i < 1000; ++i) {
    const float x = -450.0f + 900.0f * static_cast<float>(i % 40) / 40.0f;
    const float y = -300.0f + 600.0f * static_cast<float>(i / 40) / 25.0f;
    auto* c = world_alloc<Chaser>(Point2{x, y});
    c->flags &= ~static_cast<uint32_t>(kFlagAppearing);
  }
  for (int p = 0; p < players; ++p) {
    world_alloc<BenchPlayer>(Point2{-300.0f + 200.0f * static_cast<float>(p), 0.0f});
  }
}

// Words drawn from the generator between two states, by replaying from the first (up to a bound;
// -1 beyond it).
int64_t DrawsBetween(const MtRandom& before, const MtRandom& after) {
  MtRandom replay = before;
  for (int64_t n = 0; n <= 4096; ++n) {
    if (replay.index == after.index && std::memcmp(&replay, &after, sizeof replay) == 0) return n;
    rng_next_u32(replay);
  }
  return -1;
}

void BM_UpdateAndDraw1000Chasers(benchmark::State& state) {
  WorldOnce();
  Populate(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    StepAll();
    DrawAll();
  }
  state.counters["chasers_per_s"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  objects_delete_all();
}
BENCHMARK(BM_UpdateAndDraw1000Chasers)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

// A steady frame: after a few seconds of chasing, how many allocations and random words one more
// frame costs (both should stay at zero).
void BM_Steady1000ChaserFrameCosts(benchmark::State& state) {
  WorldOnce();
  Populate(4);
  for (int i = 0; i < 180; ++i) StepAll();
  uint64_t allocations = 0;
  int64_t draws = 0;
  for (auto _ : state) {
    const uint64_t alloc_before = world_alloc_count();
    const MtRandom rng_before = game_rng;
    StepAll();
    DrawAll();
    state.PauseTiming();
    allocations += world_alloc_count() - alloc_before;
    const int64_t d = DrawsBetween(rng_before, game_rng);
    draws += d < 0 ? 4097 : d;
    state.ResumeTiming();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["random_words_per_frame"] = static_cast<double>(draws) / frames;
  objects_delete_all();
}
BENCHMARK(BM_Steady1000ChaserFrameCosts)->Unit(benchmark::kMicrosecond);

// Deleting 1000 entities: flagged as targets, each destruction walks every object to clear
// references, so the cost grows with the square of the population.
void BM_DeferredDeletion1000Entities(benchmark::State& state) {
  WorldOnce();
  const bool targeted = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    objects_delete_all();
    for (int i = 0; i < 1000; ++i) {
      auto* c = world_alloc<Chaser>(Point2{static_cast<float>(i % 30), static_cast<float>(i / 30)});
      if (targeted) c->flags |= kFlagTargeted;
      object_defer_delete(c);
    }
    state.ResumeTiming();
    objects_delete_deferred();
  }
}
BENCHMARK(BM_DeferredDeletion1000Entities)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
