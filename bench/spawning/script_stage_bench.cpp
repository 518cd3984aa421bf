// The wave scripts' costs: loading a stage's script (parsing every line into commands: CPU time
// and allocations per load), and the scripted mode's worst frame, in which every command up to
// the next wait runs at once through the real factory (objects and CPU time per frame).
#include <benchmark/benchmark.h>

#include "bench/spawning/spawn_bench_world.h"

#include "bench/support/allocation_counter.h"
#include "foundation/random.h"
#include "objects/game_state.h"
#include "flow/script_commands.h"
#include "flow/script_load.h"
#include "flow/scripted_mode.h"
#include "flow/spawn_factory.h"
#include "objects/cell_grids.h"
#include "objects/object_lists.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "world/arena.h"

namespace {

using title::Point2;

using spawn_bench::Ship;

// A long stage: 18 commands, the shape of the last shipped stage.
constexpr const char* kLongStage =
    "; The last stage: the whole bestiary, walls and all.\n"
    "edge side(N) type(Wanderer)\nedge side(S) type(Wanderer)\nwait seconds(4)\n"
    "scatter count(3) type(Attractor) near(250)\nscatter count(6) type(Splitter)\n"
    "wait seconds(5)\nscatter count(3) type(TailLeader)\nscatter count(4) type(Charger)\n"
    "wait seconds(5)\nring count(20) type(Chaser) near(280) place(Player)\nwait seconds(5)\n"
    "cluster type(ChildSpawner) place(Corner) near(60) count(3)\n"
    "scatter count(3) type(Shooter)\nscatter count(2) type(ChainRoot)\nwait seconds(6)\n"
    "edge side(E) type(Dodger)\nedge side(W) type(Dodger)\nscatter count(6) type(DividingPair)\n";

// The heaviest frame a script can ask for: two whole walls, a ring and a scatter before a wait.
constexpr const char* kSpikeFrame =
    "edge side(N) type(Wanderer)\nedge side(S) type(Wanderer)\n"
    "ring count(40) type(Chaser) near(250) place(Player)\nscatter count(40) type(Dodger)\n"
    "wait seconds(10)\n";

void ResetWorld() {
  spawn_bench::reset_world();
}


void BM_ScriptLoadStage(benchmark::State& state) {
  uint64_t allocations = 0;
  int64_t loads = 0;
  for (auto _ : state) {
    const uint64_t before = bench_support::allocation_count();
    title::script_load_text(19, kLongStage);
    allocations += bench_support::allocation_count() - before;
    ++loads;
  }
  state.counters["commands"] = title::script_commands.count;
  state.counters["allocs_per_load"] =
      static_cast<double>(allocations) / static_cast<double>(loads);
  title::script_commands_clear();
}
BENCHMARK(BM_ScriptLoadStage)->Unit(benchmark::kMicrosecond);

void BM_ScriptSpikeFrame(benchmark::State& state) {
  ResetWorld();
  title::world_alloc<Ship>(Point2{0.0f, 0.0f});
  title::script_load_text(0, kSpikeFrame);
  int64_t frames = 0;
  int64_t objects = 0;
  for (auto _ : state) {
    title::ScriptCursor& cursor = title::script_cursor();
    cursor.next_command = 0;
    cursor.wait = title::kTimerRest;
    const int32_t before = spawn_bench::count_objects();
    title::script_run_commands();
    state.PauseTiming();
    objects += spawn_bench::count_objects() - before;
    ++frames;
    title::objects_delete_all();
    title::world_alloc<Ship>(Point2{0.0f, 0.0f});
    state.ResumeTiming();
  }
  state.counters["objects_per_frame"] =
      static_cast<double>(objects) / static_cast<double>(frames);
  title::script_commands_clear();
  title::objects_delete_all();
}
BENCHMARK(BM_ScriptSpikeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
