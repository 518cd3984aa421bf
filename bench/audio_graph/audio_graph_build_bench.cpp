// Graph core costs on the title's thread: loading and building an image, creating and
// destroying an instance, finding an op by name.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "audio/base/audio_containers.h"
#include "audio/base/audio_diag.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "tests/audio/support/image_builder.h"

namespace title {
namespace {

using prismora::test::ImageBuilder;

// ops / 3 groups of a control, an event counter and a cue aimed at the counter.
std::vector<uint8_t> InterfaceImage(uint32_t ops) {
  ImageBuilder image("bench");
  // Integer division drops a remainder: 300 gives 100 groups and exactly 300 ops, while 100 would
  // give 33 groups and 99 ops.
  for (uint32_t i = 0; i < ops / 3; ++i) {
    const std::string n = std::to_string(i);
    image.named(0, "volume" + n, {ImageBuilder::f(1.0f)});
    image.named(3, "hits" + n);
    // A cue names its target by op index, so the order of the three calls matters. Group 2 puts
    // its control at 6, its counter at 7 and its cue at 8, and 3 * 2 + 1 = 7 is the counter.
    image.named(2, "hit" + n, {3 * i + 1});
  }
  return image.bytes();
}

// The hooks are global and are not put back, so they stay silent after the object is gone.
struct Quiet {
  Quiet() {
    g_audio_debug_print_hook = [](const char*) {};
    g_audio_error_print_hook = [](const char*) {};
  }
};

void BM_LoadAndBuild300Ops(benchmark::State& state) {
  Quiet quiet;
  // Declared before the manager, which keeps its address, so that it is destroyed after it.
  AudioImageList images;
  GraphManager manager(nullptr, &images, 1 << 20);
  // Built outside the loop, so the timing covers loading, release and draining but not the image
  // builder.
  const std::vector<uint8_t> image = InterfaceImage(300);
  for (auto _ : state) {
    Graph* graph = manager.graph_manager_load_image(image.data(),
                                                    static_cast<uint32_t>(image.size()), "b",
                                                    nullptr, 2);
    benchmark::DoNotOptimize(graph);
    manager.graph_manager_release_graph(graph);
    // The manager has no engine here, so the loop drains the ring itself on every iteration.
    manager.graph_manager_drain_ring();
  }
}
BENCHMARK(BM_LoadAndBuild300Ops);

void BM_InstanceCreateDestroy(benchmark::State& state) {
  Quiet quiet;
  AudioImageList images;
  GraphManager manager(nullptr, &images, 1 << 20);
  // Operands are op indices: "out" reads op 0, "level", and "mix" takes op 2, "bus". Inserting or
  // moving a line shifts them.
  const std::vector<uint8_t> image = ImageBuilder("b")
                                         .named(0, "level", {ImageBuilder::f(1.0f)})
                                         .named(1, "out", {0, 0, 0})
                                         .named(12, "bus")
                                         .named(13, "mix", {2})
                                         .named(6, "ret")
                                         .bytes();
  Graph* graph = manager.graph_manager_load_image(image.data(),
                                                  static_cast<uint32_t>(image.size()), "b",
                                                  nullptr, 2);
  for (auto _ : state) {
    GraphInstance* instance = graph->graph_create_instance();
    // The instance is never started or ticked, so it is marked finished by hand before it is
    // destroyed.
    instance_flags_set(instance, kInstanceFinished);
    graph->graph_destroy_instance(instance);
  }
  manager.graph_manager_release_graph(graph);
}
BENCHMARK(BM_InstanceCreateDestroy);

void BM_LookupOver300Ops(benchmark::State& state) {
  Quiet quiet;
  AudioImageList images;
  GraphManager manager(nullptr, &images, 1 << 20);
  const std::vector<uint8_t> image = InterfaceImage(300);
  Graph* graph = manager.graph_manager_load_image(image.data(),
                                                  static_cast<uint32_t>(image.size()), "b",
                                                  nullptr, 2);
  for (auto _ : state) {
    // With 300 / 3 = 100 groups numbered 0 to 99, this is op 297. A smaller image would not
    // contain the name, and the loop would time a failed search.
    benchmark::DoNotOptimize(graph->graph_find_kind_1("volume99"));  // the last control
  }
  manager.graph_manager_release_graph(graph);
}
BENCHMARK(BM_LookupOver300Ops);

}  // namespace
}  // namespace title
