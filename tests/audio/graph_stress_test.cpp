// Load, start, stop and release against the running output thread: requests on this thread,
// executions and passes on the output thread, clean-up in the per-frame update. Run under the
// thread and address sanitizers (scripts/sanitize.sh tsan -R GraphStress).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/engine/audio_engine.h"
#include "audio/engine/engine_bind_output.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "runtime/audio/voices.h"
#include "tests/audio/support/image_builder.h"
#include "tests/audio/support/op_registry_guard.h"

namespace title {
namespace {

using prismora::test::ImageBuilder;

TEST(GraphStress, AThousandLoadStartStopReleaseCyclesAgainstTheOutputThread) {
  // SDL reads this variable when its audio opens, so it has to be set before the initialize call.
  // The dummy driver needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(zev::audio::xaudio_initialize(zev::audio::kStackChannels), zev::audio::kVoiceOk);
  audio_memory_reset_hooks_for_test();
  const prismora::test::ScopedTestOps test_ops;
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->engine_start();
  GraphManager* manager = engine->engine_graph_manager();
  // The order of the calls fixes the op indices: level 0, tone 1, out 2, hits 3, hit 4. The
  // operands refer to them by index, so hit aims at 3, and the loop's op(0), op(2) and op(4) with
  // their casts depend on the same order.
  const std::vector<uint8_t> image =
      ImageBuilder("stress")
          .named(0, "level", {ImageBuilder::f(0.5f)})
          .named(97, "tone", {ImageBuilder::f(220.0f), 0, 0})
          .named(13, "out", {1})
          .named(3, "hits")
          .named(2, "hit", {3})
          .bytes();
  // Counted once the engine is running but before the first load, so the final comparison covers
  // only what the cycles allocate.
  const int32_t blocks = g_audio_live_blocks.load();
  for (int cycle = 0; cycle < 1000; ++cycle) {
    Graph* graph = manager->graph_manager_load_image(image.data(),
                                                     static_cast<uint32_t>(image.size()),
                                                     "stress", nullptr, 2);
    ASSERT_NE(graph, nullptr);
    GraphInstance* instance = graph->graph_create_instance();
    ASSERT_NE(instance, nullptr);
    engine_bind_output(engine, instance, graph->op(2));
    graph->graph_start_instance(instance);
    engine_post_set_control(static_cast<ControlOp*>(graph->op(0)), instance, 0.25f);
    engine_post_trigger(static_cast<CueOp*>(graph->op(4)), instance);
    // Cycles 0, 7, 14 and so on up to 994 leave the output thread time to run between the trigger
    // and the stop. The others post the stop straight away, so it can queue up right behind its
    // own start.
    if (cycle % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    graph->graph_stop_instance(instance);
    manager->graph_manager_release_graph(graph);  // busy until its instance is gone
    engine->audio_engine_update();
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The deadline turns a release that never completes into a failed count below instead of a hung
  // test.
  while (manager->release_queue_count() != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    engine->audio_engine_update();
  }
  EXPECT_EQ(manager->release_queue_count(), 0u);
  EXPECT_EQ(manager->tick_list_head(), nullptr);
  EXPECT_EQ(g_audio_live_blocks.load(), blocks);
  // The manager came from the engine, so its last checks have to come before this.
  audio_engine_destroy();
  zev::audio::xaudio_shutdown();
}

}  // namespace
}  // namespace title
