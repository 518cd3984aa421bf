// Median and p99 of the game update of a mode-0 game as the harness runs it: the session claimed
// by pad 0, the ship joined with its appear burst, the six particle workers and the grid running,
// and a 400-particle burst every half second so the workers always have particles. Each
// benchmark iteration is one frame; the per-frame times are reported as counters
// (microseconds). Drawing is not included.
// A second benchmark plays a whole mode-0 game to its end with a ship that circles and fires, and
// reports the frame times with the peak object count and the objects each wave brought.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/game/claimed_game.h"

#include "foundation/global_construction.h"
#include "foundation/pad_reader.h"
#include "foundation/random.h"
#include "objects/roster/actor_globals.h"
#include "flow/flow_constants.h"
#include "flow/flow_globals.h"
#include "flow/game_flow.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "flow/spawn_factory.h"
#include "objects/object_lists.h"
#include "foundation/frame_clock.h"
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

// The factory's constructors, each counted on its way to the real one.
int32_t g_made_this_frame = 0;
template <int Code>
GameObject* CountedMake(const Point2& position, float heading) {
  ++g_made_this_frame;
  return spawn_makers_real().make[Code](position, heading);
}
template <int... Codes>
SpawnMakers CountingMakers(std::integer_sequence<int, Codes...>) {
  SpawnMakers makers = spawn_makers_real();
  ((makers.make[Codes] = makers.make[Codes] != nullptr ? &CountedMake<Codes> : nullptr), ...);
  return makers;
}

int32_t CountObjects() {
  int32_t n = 0;
  for (const ListNode* p = object_lists[kListAllObjects].next; p->owner != nullptr; p = p->next) {
    ++n;
  }
  return n;
}

// The ship circles the arena's middle on the left stick and sweeps its fire round on the right.
void SteerShip(int64_t frame) {
  auto& pad = bench_game::pads[0].state.Gamepad;
  const double t = static_cast<double>(frame) / 60.0;
  pad.sThumbLX = static_cast<int16_t>(std::lround(32000.0 * std::cos(t * 0.9)));
  pad.sThumbLY = static_cast<int16_t>(std::lround(32000.0 * std::sin(t * 0.9)));
  pad.sThumbRX = static_cast<int16_t>(std::lround(32000.0 * std::cos(t * 2.3)));
  pad.sThumbRY = static_cast<int16_t>(std::lround(32000.0 * std::sin(t * 2.3)));
  bench_game::pads_polled();
}

// One whole game: from the claim to the end of the game-over hold (the hold counts down in the
// session step, which the benchmark does not run, so it stands for the hold's frames), at most
// 12,000 frames. The timed director places a whole wave in one frame, so each frame in which the
// factory made something is one wave. One iteration.
void BM_Mode0WholeGame(benchmark::State& state) {
  StartWorld();
  static const SpawnMakers counting = CountingMakers(std::make_integer_sequence<int, kSpawnCodeCount>{});
  spawn_makers_install(&counting);
  for (auto _ : state) {
    bench_game::start_claimed_game(mode_start_0);
    std::vector<double> frame_us;
    frame_us.reserve(12000);
    std::vector<int32_t> wave_sizes;
    int32_t peak_objects = 0;
    int64_t frame = 0;
    int64_t hold_frames_left = static_cast<int64_t>(kGameOverHold / frame_time);
    while (frame < 12000 && hold_frames_left > 0) {
      if (session.end_reason != 0) --hold_frames_left;
      SteerShip(frame++);
      g_made_this_frame = 0;
      const auto t0 = std::chrono::steady_clock::now();
      game_frame_update();
      const auto t1 = std::chrono::steady_clock::now();
      frame_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      if (g_made_this_frame > 0) wave_sizes.push_back(g_made_this_frame);
      peak_objects = std::max(peak_objects, CountObjects());
    }
    std::sort(frame_us.begin(), frame_us.end());
    const auto at = [&](double q) {
      return frame_us[std::min(frame_us.size() - 1, static_cast<size_t>(q * frame_us.size()))];
    };
    int64_t made = 0;
    for (const int32_t n : wave_sizes) made += n;
    state.counters["frames"] = static_cast<double>(frame);
    state.counters["game_clock_s"] = game_state.game_clock;
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = frame_us.back();
    state.counters["peak_objects"] = peak_objects;
    state.counters["waves"] = static_cast<double>(wave_sizes.size());
    state.counters["objects_per_wave"] =
        wave_sizes.empty() ? 0.0 : static_cast<double>(made) / static_cast<double>(wave_sizes.size());
    state.counters["largest_wave"] =
        wave_sizes.empty() ? 0.0 : *std::max_element(wave_sizes.begin(), wave_sizes.end());
    state.counters["end_reason"] = session.end_reason;
    objects_delete_all();
  }
  spawn_makers_install(nullptr);
}
BENCHMARK(BM_Mode0WholeGame)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
