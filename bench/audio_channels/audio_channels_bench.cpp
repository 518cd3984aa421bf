// Multi-channel op costs per control frame on the audio thread: each class's tick with inputs
// unchanged (cache hits), the four-row pan at eight entries with a moving angle (misses), and a
// graph of ten pans. Every run also counts the heap allocations of its timed loop (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "audio/base/audio_diag.h"
#include "audio/channels/channel_ops.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "bench/support/allocation_counter.h"
#include "tools/aobjc/aobjc.h"

namespace title {
namespace {

struct Playing {
  AudioImageList images;
  GraphManager manager{nullptr, &images, 1 << 20};
  Graph* graph = nullptr;
  GraphInstance* instance = nullptr;

  explicit Playing(const std::string& lines) {
    g_audio_debug_print_hook = [](const char*) {};
    g_audio_error_print_hook = [](const char*) {};
    const prismora::aobjc::Result result =
        prismora::aobjc::Assemble({{"bench.txt", "graph b\n" + lines}});
    if (!result.errors.empty()) std::abort();
    graph = manager.graph_manager_load_image(result.image.data(),
                                             static_cast<uint32_t>(result.image.size()), "b",
                                             nullptr, 2);
    instance = graph ? graph->graph_create_instance() : nullptr;
    if (!instance) std::abort();
  }
  ~Playing() {
    instance_flags_set(instance, kInstanceFinished);
    graph->graph_destroy_instance(instance);
    manager.graph_manager_release_graph(graph);
  }
  AudioOp* op(const char* name) const { return graph->graph_find(0, name); }
};

// `count` entries with gains of 1, targeting nothing.
std::string Entries(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += " entry -";
  return out;
}

void ReportAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(bench_support::allocation_count() - before), benchmark::Counter::kAvgIterations);
}

// One class's control frame, inputs unchanged after the first (cache hits).
void BM_ChannelTick(benchmark::State& state, const char* record) {
  const int entries = static_cast<int>(state.range(0));
  Playing playing(std::string(record) + Entries(entries) + "\n");
  AudioOp* op = playing.op("x");
  op->control_frame(playing.instance);
  const uint64_t before = bench_support::allocation_count();
  for (auto _ : state) op->control_frame(playing.instance);
  ReportAllocations(state, before);
}

constexpr const char* kQuad =
    "control a default 0.2\n"
    "quadsurround x master 1 angle0 a second0 0 focus0 1 angle1 0.5 second1 0 focus1 1 angle2 "
    "-0.5 second2 0 focus2 1 angle3 1 second3 0 focus3 0.5";

BENCHMARK_CAPTURE(BM_ChannelTick, mix1x1, "mix1x1 x master 1")->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, pan2, "pan2 x master 1 pan 0.3")->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, dualpan, "dualpan x master 1 pan0 -1 pan1 1")->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, xfade, "xfade x position 0.3")->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, matrix2x4,
                  "matrix2x4 x p0 1 p1 0 p2 0 p3 0 p4 0 p5 1 p6 0 p7 0")->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, pan5, "pan5 x master 1 angle 0.3 second 0 focus 1")
    ->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, dualsurround,
                  "dualsurround x master 1 angle0 0.2 angle1 -0.2 second0 0 second1 0 focus0 1 "
                  "focus1 1")->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, quadsurround, kQuad)->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, diag5, "diag5 x gain 1")->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, map5to6, "map5to6 x gain 1 level 0.25")->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, diag6, "diag6 x master 1")->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_ChannelTick, pan6, "pan6 x master 1 angle 0.3 second 0 focus 1 level 0")
    ->Arg(1)->Arg(8);

// The four-row pan at eight entries with its row 0 angle moving every frame (a miss per frame).
void BM_QuadSurroundMoving(benchmark::State& state) {
  Playing playing(std::string(kQuad) + Entries(8) + "\n");
  AudioOp* op = playing.op("x");
  float* angle = static_cast<ControlOp*>(playing.op("a"))->value_address(playing.instance);
  const uint64_t before = bench_support::allocation_count();
  for (auto _ : state) {
    *angle = *angle > 0.5f ? -0.5f : *angle + 0.001f;
    op->control_frame(playing.instance);
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_QuadSurroundMoving);

// A graph of ten ring pans over one control: the whole control frame of the graph's lists.
void BM_TenPansPerFrame(benchmark::State& state) {
  std::string lines = "control a default 0.2\n";
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    lines += i % 2 ? "pan5 p" + n + " master 1 angle a second 0 focus 1 entry -\n"
                   : "pan6 p" + n + " master 1 angle a second 0 focus 1 level 0 entry -\n";
  }
  Playing playing(lines);
  float* angle = static_cast<ControlOp*>(playing.op("a"))->value_address(playing.instance);
  const bool moving = state.range(0) != 0;
  const uint64_t before = bench_support::allocation_count();
  for (auto _ : state) {
    if (moving) *angle = *angle > 0.5f ? -0.5f : *angle + 0.001f;
    playing.graph->graph_tick_lists(playing.instance);
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_TenPansPerFrame)->ArgName("moving")->Arg(0)->Arg(1);

}  // namespace
}  // namespace title
