// Node op costs on the audio thread, per engine tick with a control frame each tick: one class
// at a time (read by an output every frame, its inputs swept), a 100-op graph of 10 pans and 90
// node ops reading each other, the script at its step cap, and the heap allocations a tick makes
// (there should be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/engine/audio_engine.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "bench/support/allocation_counter.h"
#include "tools/aobjc/aobjc.h"

namespace title {
namespace {

// An engine stepped by hand with one graph playing (divider 1: a control frame every tick).
class Playing {
 public:
  explicit Playing(const std::string& source) {
    engine_ = audio_engine_create(AudioEngineParams{});
    // After the engine: its constructor clears the hooks. The step cap's report stays quiet.
    g_audio_debug_print_hook = [](const char*) {};
    g_audio_error_print_hook = [](const char*) {};
    const prismora::aobjc::Result image = prismora::aobjc::Assemble({{"bench.txt", source}});
    if (!image.errors.empty()) std::abort();
    graph_ = engine_->engine_graph_manager()->graph_manager_load_image(
        image.image.data(), static_cast<uint32_t>(image.image.size()), "bench", nullptr, 1);
    instance_ = graph_ ? graph_->graph_create_instance() : nullptr;
    if (!instance_) std::abort();
    graph_->graph_start_instance(instance_);
    engine_->audio_render_callback();
    speed_ = static_cast<ControlOp*>(graph_->graph_find_kind_1("speed"));
  }
  ~Playing() {
    graph_->graph_stop_instance(instance_);
    engine_->audio_render_callback();
    engine_->engine_graph_manager()->graph_manager_release_graph(graph_);
    audio_engine_destroy();
  }
  // One tick, the speed control moved first (so lazy ops miss their caches).
  void Tick(float speed) {
    if (speed_) *speed_->value_address(instance_) = speed;
    engine_->audio_render_callback();
  }
  void Command(const char* name, uint32_t code) {
    for (uint32_t i = 0; i < graph_->op_count(); ++i) {
      if (graph_->op(i)->name() && std::string(graph_->op(i)->name()) == name) {
        graph_->op(i)->command(instance_, code);
      }
    }
  }

 private:
  AudioEngine* engine_ = nullptr;
  Graph* graph_ = nullptr;
  GraphInstance* instance_ = nullptr;
  ControlOp* speed_ = nullptr;
};

constexpr const char* kHead =
    "graph bench\ncontrol speed default 0.5\ncontrol distance default 2\n"
    "vector place x 1 y 0 z 2\ncounter hits\n"
    "compose vel x speed y 0 z 0 source -\ncompose line x 1 y 0 z 0 source -\n"
    "compose origin x 0 y 0 z 0 source -\n";

struct ClassCase {
  const char* name;
  const char* line;  // the op under test, named "op"
};

const ClassCase kClasses[] = {
    {"curve", "curve op x speed exponent 2 point 0=0 point 1=0.5 point 2=1 point 3=0"},
    {"table", "table op x speed start 0 value 0 value 0.25 value 1 value 0"},
    {"schmitt", "schmitt op x speed threshold 1 width 0.1 low 0 high 1 rising hits falling hits"},
    {"rolloff", "rolloff op x distance rolloff 1 ceiling 1 scale 1 reference 1 maximum 20"},
    {"ratio", "ratio op speed 340 a vel b origin c line d origin"},
    {"listener", "listener op bias 0.5 offset vel direction 0,0,1 source_origin 0,0,0 "
                 "source_forward 0,0,1 source_up 0,1,0 listener_origin place listener_forward "
                 "0,0,1 listener_up 0,1,0"},
    {"slew", "slew op target speed rise 0.5 hold 0.2 fall 1 top hits hold_over hits bottom hits"},
    {"foldramp", "foldramp op x speed lo 0 a 1 hi 1 b 0 exponent 2"},
    {"random", "random op low 0 high speed"},
    {"product", "product op input speed input distance input speed"},
    {"max", "max op input speed input distance input speed"},
    {"spring", "spring op target speed stiffness 20 damping 10"},
    {"quantize", "quantize op x speed step 0.25 offset 0.1"},
    {"smooth", "smooth op x speed cutoff speed"},
    {"pow", "pow op x speed exponent 1.5"},
    {"compose", "compose op x speed y distance z 1 source place"},
    {"accumulate", "accumulate op start 0 rate speed trigger 100 target hits"},
    {"sine", "sine op x speed"},
    {"reciprocal", "reciprocal op x speed"},
    {"slope", "slope op x speed"},
    {"closest", "closest op a origin b line c place"},
    {"probe", "probe op source speed"},
};

void BM_NodeClass(benchmark::State& state) {
  const ClassCase& c = kClasses[state.range(0)];
  state.SetLabel(c.name);
  Playing playing(std::string(kHead) + c.line + "\noutput read input op arg 0 const 0\n");
  playing.Command("op", 0);  // the accumulator runs, the random op draws
  float speed = 0.0f;
  for (auto _ : state) {
    speed = speed > 3.0f ? 0.0f : speed + 0.01f;
    playing.Tick(speed);
  }
}
BENCHMARK(BM_NodeClass)->DenseRange(0, std::size(kClasses) - 1);

// The baseline: the same engine tick with only the head's ops and the reader.
void BM_EmptyTick(benchmark::State& state) {
  Playing playing(std::string(kHead) + "output read input speed arg 0 const 0\n");
  float speed = 0.0f;
  for (auto _ : state) playing.Tick(speed += 0.01f);
}
BENCHMARK(BM_EmptyTick);

// 10 stereo pans whose positions come from a chain of 90 node ops reading each other.
std::string HundredOps() {
  std::string s = "graph bench\ncontrol speed default 0.5\n";
  const char* kinds[] = {"sine n%d x %s", "smooth n%d x %s cutoff 5",
                         "sum n%d input %s input speed", "quantize n%d x %s step 0.1 offset 0",
                         "spring n%d target %s stiffness 20 damping 10",
                         "curve n%d x %s exponent 1 point -1=0 point 1=1",
                         "min n%d input %s input 1", "fraction n%d x %s", "slope n%d x %s"};
  std::string previous = "speed";
  for (int i = 0; i < 90; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, kinds[i % 9], i, previous.c_str());
    s += line;
    s += "\n";
    previous = "n" + std::to_string(i);
  }
  for (int p = 0; p < 10; ++p) {
    s += "pan2 p" + std::to_string(p) + " master 1 pan n" + std::to_string(9 * p + 8) + "\n";
  }
  return s;
}

void BM_HundredOpGraph(benchmark::State& state) {
  Playing playing(HundredOps());
  float speed = 0.0f;
  for (auto _ : state) {
    speed = speed > 3.0f ? 0.0f : speed + 0.01f;
    playing.Tick(speed);
  }
}
BENCHMARK(BM_HundredOpGraph);

// A script that never stops: every control frame runs it to the step cap.
void BM_ScriptAtTheStepCap(benchmark::State& state) {
  Playing playing(
      "graph bench\ncontrol speed default 0.5\n"
      "script loop program top: push_op speed; add_const 1; pop; jump top\n");
  for (auto _ : state) {
    playing.Command("loop", 0);
    playing.Tick(0.5f);
  }
}
BENCHMARK(BM_ScriptAtTheStepCap);

// Heap allocations per tick of the 100-op graph (expected 0).
void BM_AllocationsPerTick(benchmark::State& state) {
  Playing playing(HundredOps());
  playing.Tick(0.1f);
  uint64_t ticks = 0;
  const uint64_t before = bench_support::allocation_count();
  for (auto _ : state) {
    playing.Tick(static_cast<float>(ticks % 300) * 0.01f);
    ++ticks;
  }
  state.counters["allocations_per_tick"] =
      static_cast<double>(bench_support::allocation_count() - before) / static_cast<double>(ticks);
}
BENCHMARK(BM_AllocationsPerTick);

}  // namespace
}  // namespace title
