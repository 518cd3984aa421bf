// Kernel-backed op costs per control frame: 20 ops of one family reading a control, either held
// (the steady state: input reads and compares only) or moved every frame (the derivations, the
// transcendental functions and the kernel writes). The kernels themselves run in their
// consumers and are measured by the kernels' own benchmarks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "audio/base/audio_diag.h"
#include "audio/engine/audio_engine.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "tools/aobjc/aobjc.h"

namespace title {
namespace {

constexpr int kOpsPerGraph = 20;

// One graph of the family's ops and one instance; a frame runs the graph's control lists.
class Family {
 public:
  explicit Family(const std::string& source) {
    engine_ = audio_engine_create(AudioEngineParams{});
    g_audio_error_print_hook = [](const char*) {};
    const prismora::aobjc::Result image = prismora::aobjc::Assemble({{"bench.txt", source}});
    if (!image.errors.empty()) std::abort();
    graph_ = engine_->engine_graph_manager()->graph_manager_load_image(
        image.image.data(), static_cast<uint32_t>(image.image.size()), "bench", nullptr, 1);
    instance_ = graph_ ? graph_->graph_create_instance() : nullptr;
    if (!instance_) std::abort();
    speed_ = static_cast<ControlOp*>(graph_->graph_find_kind_1("speed"));
  }
  ~Family() {
    instance_flags_set(instance_, kInstanceFinished);
    graph_->graph_destroy_instance(instance_);
    engine_->engine_graph_manager()->graph_manager_release_graph(graph_);
    engine_->audio_render_callback();
    audio_engine_destroy();
  }
  // Every op's event: the gated curve switches on with 0.
  void CommandAll(uint32_t code) {
    for (uint32_t i = 0; i < graph_->op_count(); ++i) {
      if (graph_->op(i)->command_count() > code) graph_->op(i)->command(instance_, code);
    }
  }
  void Frame(float speed) {
    *speed_->value_address(instance_) = speed;
    graph_->graph_tick_lists(instance_);
  }

 private:
  AudioEngine* engine_ = nullptr;
  Graph* graph_ = nullptr;
  GraphInstance* instance_ = nullptr;
  ControlOp* speed_ = nullptr;
};

struct FamilyCase {
  const char* name;
  const char* line;  // one op, "%d" its number; `speed` drives the inputs that cost most
};

const FamilyCase kFamilies[] = {
    {"gain", "gain g%d gain speed"},
    {"direct_control", "direct_control d%d dry speed wet speed phase 0 rate speed depth speed "
                       "feedback 0"},
    {"sample_length", "sample_length s%d length speed"},
    {"delay", "delay2 d%d max 0.5 delay speed feedback speed wet speed dry 1"},
    {"gated_curve", "gated_curve c%d p0 speed p1 speed p2 speed p3 speed p4 speed"},
    {"filter_band", "peaking2 f%d freq 1000 exponent speed scale 1 shape speed level speed "
                    "gain 1 limit speed"},
    {"saturator", "saturator2 s%d drive speed knee speed argument speed factor 1"},
    {"shelf_saturator", "shelf_saturator2 s%d level1 speed gain1 1 freq 1000 slope speed "
                        "level2 speed gain2 1 drive speed knee speed argument speed factor 1"},
    {"onepole_a", "onepole_lowpass1 p%d cutoff 1000 exponent speed scale 1 level speed gain 1"},
    {"onepole_b", "onepole_lowpass2 p%d cutoff 1000 exponent speed scale 1 level speed gain 1"},
    {"compressor", "compressor1 c%d attack speed release speed threshold speed slope speed "
                   "gain speed"},
};

std::string Graph(const FamilyCase& c) {
  std::string s = "graph bench\ncontrol speed default 0.5\n";
  for (int i = 0; i < kOpsPerGraph; ++i) {
    char line[256];
    std::snprintf(line, sizeof line, c.line, i);
    s += line;
    s += "\n";
  }
  return s;
}

// range(1): 0 the control held, 1 moved every frame.
void BM_KernelOpFamily(benchmark::State& state) {
  const FamilyCase& c = kFamilies[state.range(0)];
  const bool moving = state.range(1) != 0;
  state.SetLabel(std::string(c.name) + (moving ? " moving" : " steady"));
  Family family(Graph(c));
  family.CommandAll(0);  // the gated curve feeds its kernel only while on
  family.Frame(0.5f);
  float speed = 0.5f;
  for (auto _ : state) {
    if (moving) speed = speed > 0.9f ? 0.1f : speed + 0.001f;
    family.Frame(speed);
  }
  state.counters["ops_per_frame"] = kOpsPerGraph;
}
BENCHMARK(BM_KernelOpFamily)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kFamilies) - 1, 1), {0, 1}});

}  // namespace
}  // namespace title
