// Median and p99 of the game update of a mode-0 game as the harness runs it: the session claimed
// by pad 0, the ship joined with its appear burst, the six particle workers and the grid running,
// and a 400-particle burst every half second so the workers always have particles. Each
// benchmark iteration is one frame; the per-frame times are reported as counters
// (microseconds). Drawing is not included.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/game/claimed_game.h"

#include "foundation/global_construction.h"
#include "foundation/pad_reader.h"
#include "foundation/random.h"
#include "game/actors/actor_globals.h"
#include "game/flow/flow_constants.h"
#include "game/flow/flow_globals.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_setup.h"
#include "game/flow/session.h"
#include "game/objects/object_lists.h"
#include "render/frame/frame_globals.h"
#include "world/arena.h"
#include "world/background_points.h"
#include "world/debris.h"
#include "world/effects.h"
#include "world/grid_model.h"
#include "world/particle_frame.h"
#include "world/world_tunables.h"

namespace {

using namespace title;

void StartWorld() {
  static bool started = false;
  if (started) return;
  started = true;
  const InitializerBlock blocks[] = {object_list_initializers(), world_initializers(),
                                     actor_initializers(), game_flow_initializers()};
  globals_construct(blocks);
  frame_time = 1.0f / 60.0f;
  grid_points_create();
  grid_buffers_create();
  arena_setup();
  debris_system_init_checked();
  background_points_start();
  particle_system_start();
}

void BM_Mode0GameFrame(benchmark::State& state) {
  StartWorld();
  bench_game::start_claimed_game(mode_start_0);
  std::vector<double> frame_us;
  frame_us.reserve(static_cast<size_t>(state.max_iterations));
  int64_t frame = 0;
  for (auto _ : state) {
    if (frame++ % 30 == 0) {
      const float x = static_cast<float>((frame * 37) % 800) - 400.0f;
      effect_emit_burst(Vec4{x, 100.0f, 0.0f, 1.0f}, 400, Vec4{}, Vec4{}, kFireworkSpeed);
    }
    const auto t0 = std::chrono::steady_clock::now();
    game_frame_update();
    const auto t1 = std::chrono::steady_clock::now();
    frame_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(frame_us.begin(), frame_us.end());
  const auto at = [&](double q) {
    return frame_us[std::min(frame_us.size() - 1, static_cast<size_t>(q * frame_us.size()))];
  };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = frame_us.back();
  objects_delete_all();
}
// 3,600 frames: a minute of play from the join on.
BENCHMARK(BM_Mode0GameFrame)->Iterations(3600)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
