// Compressed voices against the running output thread: on this thread, graph instances that
// play compressed entries are made (the voice is built), started, stopped and destroyed (the
// voice stops and gives its decoder back) while the output thread renders them, sets up their
// decoders and carries the releases out at the end of every frame. Run it under the thread
// sanitizer: scripts/sanitize.sh tsan -R VoiceSoak.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/audio_engine.h"
#include "audio/engine/engine_bind_output.h"
#include "audio/engine/engine_statistics.h"
#include "audio/graph/graph.h"
#include "audio/sources/deferred_release.h"
#include "audio/sources/resource_table.h"
#include "audio/sources/xma_voice.h"
#include "runtime/audio/voices.h"
#include "runtime/kernel/files.h"
#include "tests/support/e2e.h"
#include "tools/aobjc/aobjc.h"
#include "tools/audio_render/sample_entry_op.h"
#include "tools/samplec/samplec.h"

namespace title {
namespace {

// Compiles three short synthesized sounds, loads each at two rates as its own graph, then keeps a
// bounded crowd of instances turning over. Each cycle creates an instance, binds its outputs,
// starts it, stops an older one once the crowd is full, waits for the engine's tick counter to
// move and runs the engine update. The global stream and voice counters are the evidence: streams
// must rise above zero during the run, and both must fall back to zero after the last stop. Graphs
// are released only after that, and the engine goes last.
constexpr int kCycles = 300;
constexpr int kAtOnce = 12;

TEST(VoiceSoak, InstancesOfCompressedVoicesComeAndGoWhileTheOutputThreadRenders) {
  prismora::test::TempDir dir;
  prismora::test::WriteFile(dir / "soak.txt",
                            "set soak\n"
                            "entry mono opus synth \"gain 0.2; sine 330 0.4\" bitrate 48k\n"
                            "entry stereo opus synth \"gain 0.2; sine 440 0.3\" bitrate 64k\n"
                            "entry loop opus synth \"gain 0.2; sine 375 0.5\" bitrate 48k loop 0 end\n");
  std::string error;
  ASSERT_TRUE(prismora::samplec::CompileSets({(dir / "soak.txt").string()},
                                             (dir / "out").string(), &error))
      << error;
  // Set before the audio layer initializes, so that SDL picks its dummy driver and the test needs
  // no sound device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(zev::audio::xaudio_initialize(zev::audio::kStackChannels), zev::audio::kVoiceOk);
  audio_memory_reset_hooks_for_test();
  prismora::audio_render::register_sample_entry_op();
  zev::kernel::SetGameDataRoot((dir / "out").string());
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->engine_start();
  GraphManager* manager = engine->engine_graph_manager();
  {
    // The table is handed to every graph load. This scope keeps it alive until the graphs' release
    // queue has been drained, and ends it while the engine still exists.
    AudioResourceTable table;
    table.resource_table_add_search_path("game:\\");
    table.set_stream_service(&engine->streamer());
    std::vector<Graph*> graphs;
    for (const char* entry : {"mono", "stereo", "loop"}) {
      for (const char* rate : {"1.0", "1.5"}) {
        const prismora::aobjc::Result program = prismora::aobjc::Assemble(
            {{entry, std::string("graph play\nsample_entry sound set soak entry ") + entry +
                         " rate " + rate + "\nmix1 out source sound\n"}});
        ASSERT_TRUE(program.errors.empty()) << program.errors.front();
        graphs.push_back(manager->graph_manager_load_image(
            program.image.data(), static_cast<uint32_t>(program.image.size()), entry, &table, 2));
        ASSERT_NE(graphs.back(), nullptr);
      }
    }
    struct Live {
      Graph* graph;
      GraphInstance* instance;
    };
    std::vector<Live> live;
    uint32_t peak_streams = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      // Six graphs in rotation: cycle 7 takes graph 1, mono at rate 1.5. Over 300 cycles each
      // graph makes 50 instances.
      Graph* graph = graphs[static_cast<size_t>(cycle) % graphs.size()];
      GraphInstance* instance = graph->graph_create_instance();
      ASSERT_NE(instance, nullptr);
      for (uint32_t i = 0; i < graph->op_count(); ++i) {
        if (graph->op(i)->opcode() == 13) engine_bind_output(engine, instance, graph->op(i));
      }
      graph->graph_start_instance(instance);
      live.push_back({graph, instance});
      if (live.size() > kAtOnce) {
        // Stepping by 7 picks instances of mixed age instead of the oldest each time: with 13
        // live, cycles 12, 13 and 14 stop indexes 6, 0 and 7.
        const size_t victim = static_cast<size_t>(cycle * 7) % live.size();
        live[victim].graph->graph_stop_instance(live[victim].instance);
        // Only the record is dropped here. The pointer must not be used again, since a later
        // update destroys the instance.
        live.erase(live.begin() + static_cast<long>(victim));
      }
      // At least one frame of the output thread per cycle, however loaded the machine is.
      const uint32_t tick = engine->tick_counter();
      // The cap keeps a stalled output thread from hanging the test; the cycle then goes on
      // without a new tick.
      const auto wait_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (engine->tick_counter() == tick && std::chrono::steady_clock::now() < wait_until) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      if (cycle % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
      engine->audio_engine_update();  // destroys the stopped instances: their voices stop here
      // Sampled once per cycle after the update, so a short peak between samples can be missed.
      peak_streams = std::max(peak_streams, xma_stream_count.load());
    }
    for (Live& l : live) l.graph->graph_stop_instance(l.instance);
    // One deadline covers both drains, the counters here and the graph release queue below.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((xma_stream_count.load() != 0 || xma_voice_count.load() != 0) &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      engine->audio_engine_update();
    }
    // Without this check, the zero counts below would also pass if no decoder had ever been set
    // up.
    EXPECT_GT(peak_streams, 0u) << "the voices set up decoders";
    EXPECT_LE(peak_streams, 316u);
    EXPECT_EQ(xma_stream_count.load(), 0u) << "every decoder was given back";
    EXPECT_EQ(xma_voice_count.load(), 0u);
    for (Graph* g : graphs) manager->graph_manager_release_graph(g);
    while (manager->release_queue_count() != 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      engine->audio_engine_update();
    }
  }
  audio_engine_destroy();
  audio_memory_reset_hooks_for_test();
  zev::audio::xaudio_shutdown();
  prismora::audio_render::unregister_sample_entry_op();
}

}  // namespace
}  // namespace title
