// Graph core costs on the audio thread: the control pass and the graph pass of one instance at
// 10 and 100 ops, mixing one input pair by gain case, and the ramped multiply-add.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/block_gain.h"
#include "audio/graph/graph.h"
#include "tests/audio/support/image_builder.h"
#include "tests/audio/support/test_ops.h"

namespace title {
namespace {

using prismora::test::ImageBuilder;

struct Playing {
  AudioImageList images;
  GraphManager manager{nullptr, &images, 1 << 20};
  Graph* graph = nullptr;
  GraphInstance* instance = nullptr;

  explicit Playing(const std::vector<uint8_t>& image) {
    g_audio_debug_print_hook = [](const char*) {};
    graph = manager.graph_manager_load_image(image.data(), static_cast<uint32_t>(image.size()),
                                             "b", nullptr, 2);
    instance = graph->graph_create_instance();
    instance->tick.sample_buffer_base = manager.graph_pool();
    instance->tick.state_area_base = instance->state_area;
    instance->tick.ticks_per_control_frame = 2;
    instance->tick.frame_position_step = 0.5f;
  }
  ~Playing() {
    instance_flags_set(instance, kInstanceFinished);
    graph->graph_destroy_instance(instance);
    manager.graph_manager_release_graph(graph);
  }
  void NextTick() {
    TickContext& t = instance->tick;
    ++t.tick_stamp;
    t.tick_index = static_cast<uint16_t>((t.tick_index + 1) % 2);
    t.frame_position = t.tick_index * 0.5f;
  }
};

// ops / 2 controls, each read by an output every control frame.
void BM_ControlPass(benchmark::State& state) {
  const uint32_t ops = static_cast<uint32_t>(state.range(0));
  ImageBuilder image("b");
  for (uint32_t i = 0; i < ops / 2; ++i) {
    image.named(0, "c" + std::to_string(i), {ImageBuilder::f(0.5f)});
    image.named(1, "o" + std::to_string(i), {2 * i, 0, 0});
  }
  Playing playing(image.bytes());
  for (auto _ : state) {
    playing.graph->graph_tick_objects(playing.instance);
    playing.graph->graph_tick_lists(playing.instance);
  }
}
BENCHMARK(BM_ControlPass)->Arg(10)->Arg(100);

// Tones in pairs mixed by a test mixer into a mix output: ops / 4 groups of four.
void BM_GraphPass(benchmark::State& state) {
  prismora::test::audio_register_test_ops();
  const uint32_t ops = static_cast<uint32_t>(state.range(0));
  ImageBuilder image("b");
  for (uint32_t g = 0; g < ops / 4; ++g) {
    const std::string n = std::to_string(g);
    const uint32_t at = 4 * g;
    image.named(97, "low" + n, {ImageBuilder::f(220.0f), kNoIndex, 0});
    image.named(97, "high" + n, {ImageBuilder::f(330.0f), kNoIndex, 0});
    image.named(100, "mix" + n, {at, at + 1, ImageBuilder::f(0.5f)});
    image.named(13, "out" + n, {at + 2});
  }
  Playing playing(image.bytes());
  for (auto _ : state) {
    playing.NextTick();
    playing.graph->graph_update_with_trace(playing.instance);
  }
  state.SetItemsProcessed(state.iterations() * ops);
}
BENCHMARK(BM_GraphPass)->Arg(12)->Arg(100);

// One input pair mixed the way the mixer chooses: unity add, constant gain, glide, or skipped.
void BM_MixPairByGainCase(benchmark::State& state) {
  alignas(128) static float out[256], in[256];
  for (int i = 0; i < 256; ++i) in[i] = 0.001f * i;
  const int mode = static_cast<int>(state.range(0));
  const float gain = 0.5f, g0 = 0.25f, g1 = 0.75f;
  for (auto _ : state) {
    switch (mode) {
      case 0: audio_block_add(out, out, in); break;
      case 1: audio_block_madd(out, out, in, &gain); break;
      case 2: gain_ramp_mac(out, out, in, &g0, &g1); break;
      default: break;  // the zero gain: nothing
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetLabel(mode == 0 ? "unity" : mode == 1 ? "constant" : mode == 2 ? "glide" : "zero");
}
BENCHMARK(BM_MixPairByGainCase)->DenseRange(0, 3);

void BM_GainRampMac(benchmark::State& state) {
  alignas(128) static float out[256], acc[256], in[256];
  for (int i = 0; i < 256; ++i) in[i] = acc[i] = 0.001f * i;
  const float g0 = 0.0f, g1 = 1.0f;
  for (auto _ : state) {
    gain_ramp_mac(out, acc, in, &g0, &g1);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * 3 * 1024);
}
BENCHMARK(BM_GainRampMac);

}  // namespace
}  // namespace title
