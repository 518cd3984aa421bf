/*
 * Drives the graph manager through an instance's life and checks flags, lists and counts at each
 * stage. Requests such as start, pause and stop are posted, Render carries them out, and
 * audio_engine_update then destroys finished instances and deletes released graphs that are idle,
 * so the tests depend on that order. Two tests build a manager with no ring to see refused posts
 * and failed instance creation. The timing tests work on a table of their own, and one test hands
 * malformed commands straight to the manager.
 */
#include "audio/engine/graph_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "audio/base/audio_memory.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/op_state.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/counting_op.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/image_builder.h"

namespace title {
namespace {

using prismora::test::AudioPrintCapture;
using prismora::test::CountingOp;
using prismora::test::CountingOpRegistration;
using prismora::test::ImageBuilder;

std::vector<uint8_t> SmallImage(const char* name = "g") {
  return ImageBuilder(name).named(3, "hits").bytes();
}

class Manager : public prismora::test::EngineFixture {
 protected:
  uint32_t Flags(GraphInstance* instance) { return instance_flags_get(instance); }
};

TEST_F(Manager, InstanceFlagsThroughRequestsAndExecution) {
  Graph* graph = Load(SmallImage());
  ASSERT_NE(graph, nullptr);
  GraphInstance* a = graph->graph_create_instance();
  ASSERT_NE(a, nullptr);

  // The request flag is set when the start is posted, before a render has seen it. That is why the
  // second start is refused at once, while the instance becomes playing only in the render that
  // follows.
  EXPECT_EQ(manager_->graph_manager_start_instance(a), 1u);
  EXPECT_EQ(manager_->graph_manager_start_instance(a), 0u) << "start only from exactly 0x01";
  EXPECT_EQ(Flags(a), kInstanceStartRequested);
  Render();
  EXPECT_EQ(Flags(a), kInstancePlaying);
  EXPECT_EQ(graph->reference_count(), 1);
  EXPECT_EQ(manager_->tick_list_head(), a);

  struct Step {
    const char* what;
    uint8_t pause;
    uint32_t flags;
  };
  // The rows build on one another, because request bits stay set after they have been carried out.
  // The third row has lost the paused bit but still carries the pause request from the rows before
  // it.
  const Step steps[] = {
      {"pause", 1, kInstancePlaying | kInstancePaused},
      {"pause again: nothing, 0x20 stays", 1,
       kInstancePlaying | kInstancePaused | kInstancePauseRequested},
      {"resume", 0, kInstancePlaying | kInstancePauseRequested},
      {"resume while playing leaves 0x80", 0,
       kInstancePlaying | kInstancePauseRequested | kInstanceResumeRequested},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(manager_->graph_manager_pause_instance(a, s.pause), 1u);
    Render();
    EXPECT_EQ(Flags(a), s.flags) << s.what;
  }
  // Two pauses and two resumes were carried out, but only the first of each changed anything. If
  // the repeated pause counted too, the number would not be back at 0.
  EXPECT_EQ(graph->paused_count(), 0);
  EXPECT_EQ(manager_->graph_manager_stop_instance(a), 1u);
  EXPECT_EQ(manager_->graph_manager_stop_instance(a), 0u) << "one stop";
  // A pause or resume behind the stop would run on an instance the collection may have destroyed.
  const auto refused_pauses = [&](const char* when) {
    const uint32_t before = Flags(a);
    for (const uint8_t pause : {1, 0}) {
      EXPECT_EQ(manager_->graph_manager_pause_instance(a, pause), 0u) << when;
    }
    EXPECT_EQ(Flags(a), before) << when;
  };
  refused_pauses("stop requested");
  Render();
  // Tests the one bit instead of the whole value, since request bits from the earlier steps may
  // still be set.
  EXPECT_TRUE(Flags(a) & kInstanceFinished);
  refused_pauses("finished");
  EXPECT_EQ(manager_->tick_list_head(), nullptr);
  EXPECT_EQ(manager_->active_list_head(), nullptr);
  // The render that carries out the stop drops the reference and unlinks the instance, but the
  // instance itself stays in memory until the update, so reading its flags above is still valid.
  EXPECT_EQ(graph->reference_count(), 0);
  EXPECT_EQ(graph->live_instances(), 1u) << "destroyed only by the per-frame update";
  engine_->audio_engine_update();
  EXPECT_EQ(graph->live_instances(), 0u);
  manager_->graph_manager_release_graph(graph);
}

TEST_F(Manager, StartAndStopBeforeARenderAndAStopNeverStartedAreCollected) {
  Graph* graph = Load(SmallImage());
  GraphInstance* both = graph->graph_create_instance();
  GraphInstance* never = graph->graph_create_instance();
  EXPECT_EQ(graph->graph_start_instance(both), 1u);
  EXPECT_EQ(graph->graph_stop_instance(both), 1u);
  EXPECT_EQ(graph->graph_stop_instance(never), 1u);
  // One render meets a start with its stop right behind it, and a stop for an instance that never
  // played. Both must end as finished, with the start's reference given back.
  Render();
  EXPECT_EQ(manager_->finished_count(), 2u);
  EXPECT_EQ(graph->reference_count(), 0);
  engine_->audio_engine_update();
  EXPECT_EQ(graph->live_instances(), 0u);
  manager_->graph_manager_release_graph(graph);
  // Releasing the graph only queues it; this second update deletes it and empties the queue.
  engine_->audio_engine_update();
  EXPECT_EQ(manager_->release_queue_count(), 0u);
}

TEST(ManagerAlone, ARefusedPostKeepsNoFlagChange) {
  AudioImageList images;
  GraphManager manager(nullptr, &images, 4096);  // no ring: every post is refused
  std::vector<uint8_t> bytes = SmallImage();
  Graph* graph = manager.graph_manager_load_image(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                  "g", nullptr, 2);
  ASSERT_NE(graph, nullptr);
  GraphInstance* a = graph->graph_create_instance();
  EXPECT_EQ(manager.graph_manager_start_instance(a), 0u);
  EXPECT_EQ(instance_flags_get(a), kInstanceCreated) << "start can be asked again";
  EXPECT_EQ(manager.graph_manager_stop_instance(a), 0u);
  EXPECT_EQ(manager.graph_manager_pause_instance(a, 1), 0u);
  EXPECT_EQ(instance_flags_get(a), kInstanceCreated);
  // With no ring a stop can't reach the manager, so the test marks the instance finished itself
  // before destroying it.
  instance_flags_set(a, kInstanceFinished);
  graph->graph_destroy_instance(a);
  manager.graph_manager_release_graph(graph);
}

TEST_F(Manager, DividerSetsTickIndexFramePositionAndControlFrames) {
  CountingOpRegistration counting;
  for (uint32_t divider : {1u, 2u, 3u}) {
    Graph* graph = Load(ImageBuilder("g").named(97, "count", {0, 0, 0}).bytes(), divider);
    ASSERT_NE(graph, nullptr);
    GraphInstance* a = graph->graph_create_instance();
    graph->graph_start_instance(a);
    // Read before the first render, so pass 0 below is the pass that runs with this counter value.
    const uint32_t first = engine_->tick_counter();
    std::vector<std::pair<uint16_t, float>> seen;
    for (int i = 0; i < 7; ++i) {
      Render();
      seen.push_back({a->tick.tick_index, a->tick.frame_position});
    }
    auto* op = static_cast<CountingOp*>(graph->op(0));
    // The op ticks in every pass, the one that carries out the start included; the divider affects
    // only which of them are also frames.
    EXPECT_EQ(op->ticks, 7u);
    std::vector<uint32_t> expected;  // the passes whose tick counter the divider divides
    for (uint32_t pass = 0; pass < 7; ++pass) {
      // With divider 3 and a first counter of 3, the frames fall on passes 0, 3 and 6, where the
      // counter is 3, 6 and 9.
      if ((first + pass) % divider == 0) expected.push_back(pass);
    }
    EXPECT_EQ(op->frames, expected) << "divider " << divider;
    for (size_t i = 0; i < seen.size(); ++i) {
      // The values are read after the render, when the index has already moved on. With divider 3
      // it reads 1, 2, 0 and so on, and the frame position 1/3, 2/3, 0. It counts from the
      // instance's start and not from the engine's counter.
      const uint16_t index = static_cast<uint16_t>((i + 1) % divider);
      EXPECT_EQ(seen[i].first, index) << "divider " << divider << " tick " << i;
      EXPECT_FLOAT_EQ(seen[i].second, static_cast<float>(index) / static_cast<float>(divider));
    }
    graph->graph_stop_instance(a);
    Render();
    engine_->audio_engine_update();
    manager_->graph_manager_release_graph(graph);
  }
}

TEST_F(Manager, HoldSkipsTheGraphAndReportsItsEdges) {
  CountingOpRegistration counting;
  Graph* graph = Load(ImageBuilder("g").named(97, "count", {0, 0, 0}).bytes(), 1);
  GraphInstance* a = graph->graph_create_instance();
  graph->graph_start_instance(a);
  Render();
  // The stamp of the last update before the hold; while it stays the same, the graph has not been
  // updated.
  const uint32_t stamp = a->tick.tick_stamp;
  manager_->graph_manager_set_hold(a, 1);
  Render();
  EXPECT_EQ(a->tick.hold_set, 1);
  EXPECT_EQ(a->tick.tick_stamp, stamp) << "held: no graph update";
  // The edge lasts for one pass: hold_set is 1 in the first held render and back to 0 in this one,
  // though the hold itself goes on.
  Render();
  EXPECT_EQ(a->tick.hold_set, 0);
  manager_->graph_manager_set_hold(a, 0);
  Render();
  // The release takes effect in its own pass: the edge is reported and the graph is updated in the
  // same render.
  EXPECT_EQ(a->tick.hold_released, 1);
  EXPECT_NE(a->tick.tick_stamp, stamp);
  graph->graph_stop_instance(a);
  Render();
  manager_->graph_manager_release_graph(graph);
}

TEST_F(Manager, AFinishedBacklogAboveFiftyIsReported) {
  Graph* graph = Load(SmallImage());
  for (uint32_t backlog : {50u, 51u}) {
    // A stop without a start is enough to make a finished instance, so each round builds its
    // backlog in a single render. The first round's update destroys all 50, and the second starts
    // again from none.
    for (uint32_t i = 0; i < backlog; ++i) graph->graph_stop_instance(graph->graph_create_instance());
    Render();
    // Opened after the render, so only messages from the update are counted. The limit itself is
    // still quiet: 50 gives no message, 51 gives one.
    AudioPrintCapture capture;
    engine_->audio_engine_update();
    EXPECT_EQ(capture.debug().size(), backlog > 50 ? 1u : 0u) << backlog;
    EXPECT_EQ(graph->live_instances(), 0u);
  }
  manager_->graph_manager_release_graph(graph);
}

TEST_F(Manager, BusyGraphsStayQueuedInOrderAndNoneIsOverwritten) {
  std::vector<Graph*> graphs;
  std::vector<GraphInstance*> instances;
  for (int i = 0; i < 130; ++i) {
    Graph* graph = Load(SmallImage(), 2, ("g" + std::to_string(i)).c_str());
    ASSERT_NE(graph, nullptr);
    graphs.push_back(graph);
    // The instance keeps its graph busy, so the graphs released below have to wait in the queue.
    instances.push_back(graph->graph_create_instance());
  }
  for (Graph* graph : graphs) manager_->graph_manager_release_graph(graph);
  const std::vector<const Graph*> in_order(graphs.begin(), graphs.end());
  EXPECT_EQ(manager_->release_queue_count(), 130u) << "127 in the ring, 3 behind it";
  EXPECT_EQ(manager_->release_queue(), in_order);
  engine_->audio_engine_update();
  EXPECT_EQ(manager_->release_queue_count(), 130u) << "all busy: all kept";
  EXPECT_EQ(manager_->release_queue(), in_order) << "kept in the order they were released";
  EXPECT_EQ(graphs[0]->live_instances(), 1u);
  for (GraphInstance* instance : instances) instance->graph->graph_stop_instance(instance);
  Render();
  // From here on the graph pointers are stale, so the last check asks the manager for its count
  // and touches no graph.
  engine_->audio_engine_update();  // collects the instances, then deletes the idle graphs
  EXPECT_EQ(manager_->release_queue_count(), 0u);
}

TEST(GraphTiming, NamesUsesSectionsAndTotals) {
  auto table = std::make_unique<GraphTimingTable>();
  graph_timing_table_construct(table.get());
  const std::string long_name(40, 'n');
  EXPECT_EQ(graph_timing_begin(table.get(), "bank", 1), 0u) << "not registered";
  graph_timing_acquire(table.get(), "bank");
  graph_timing_acquire(table.get(), "bank");
  graph_timing_acquire(table.get(), long_name.c_str());
  // A name of 40 characters is cut to 31. The lookup with the full name still finds the row, so it
  // has to cut or compare the name in the same way.
  EXPECT_EQ(std::strlen(graph_timing_find(table.get(), long_name.c_str())->name), 31u);
  EXPECT_NE(graph_timing_find(table.get(), long_name.c_str()), nullptr);
  EXPECT_EQ(graph_timing_find(table.get(), ""), nullptr) << "free entries never match";
  EXPECT_EQ(graph_timing_begin(table.get(), "bank", 8), 0u);
  EXPECT_EQ(graph_timing_begin(table.get(), "bank", 1), 1u);
  EXPECT_EQ(graph_timing_end(table.get(), "bank", 1), 1u);
  GraphTimingEntry* entry = graph_timing_find(table.get(), "bank");
  const double once = entry->total[1];
  EXPECT_EQ(graph_timing_end(table.get(), "bank", 1), 1u);
  // The second end has no begin of its own: it adds the time since the first begin again, which is
  // at least as long as before, so the total at least doubles.
  EXPECT_GE(entry->total[1], 2 * once) << "each end measures from the same begin";
  graph_timing_release(table.get(), "bank");
  EXPECT_EQ(graph_timing_find(table.get(), "bank"), entry) << "one use left";
  // The totals are cleared before the last use goes, because a row with measured time would be
  // kept and the lookup at the end would still find it.
  graph_timing_reset_totals(table.get());
  EXPECT_EQ(entry->total[1], 0.0);
  graph_timing_release(table.get(), "bank");
  EXPECT_EQ(graph_timing_find(table.get(), "bank"), nullptr) << "nothing measured: freed";
}

// A dump at exit comes after every graph is released: a measured row outlives its last use,
// and gives its entry up only to a new name that finds no free one.
TEST(GraphTiming, AReleasedMeasuredRowStaysForTheDumpUntilItsEntryIsNeeded) {
  auto table = std::make_unique<GraphTimingTable>();
  graph_timing_table_construct(table.get());
  graph_timing_acquire(table.get(), "bank_b");
  graph_timing_begin(table.get(), "bank_b", kGraphTimingPassSection);
  graph_timing_end(table.get(), "bank_b", kGraphTimingPassSection);
  // The name was the first one acquired in a new table, so it has entry 0. The clock may have
  // measured next to nothing; half a second gives the row a known time, printed as 500.000 ms.
  table->entries[0].total[kGraphTimingPassSection] = 0.5;  // measured, whatever the clock did
  graph_timing_release(table.get(), "bank_b");
  graph_timing_release(table.get(), "bank_b");  // one release too many changes nothing
  GraphTimingEntry* kept = graph_timing_find(table.get(), "bank_b");
  ASSERT_NE(kept, nullptr);
  // The count is unsigned, so if the extra release went below 0, it would show here as a very
  // large number.
  EXPECT_EQ(kept->count, 0u);
  // The row shows its peak use and its passes, and only the section the pass times: 500 ms,
  // then the same as the sum.
  const std::string text = graph_timing_table_text(*table, kGraphTimingDumpColumns);
  EXPECT_NE(text.find("(ms in section 1, then"), std::string::npos) << text;
  EXPECT_NE(text.find("   500.000    500.000  bank_b x1  1 passes\n"), std::string::npos) << text;
  // Every other entry taken: the next new name takes the released row's entry.
  for (uint32_t i = 1; i < GraphTimingTable::kEntries; ++i) {
    graph_timing_acquire(table.get(), ("g" + std::to_string(i)).c_str());
  }
  EXPECT_EQ(graph_timing_find(table.get(), "bank_b"), kept) << "free entries go first";
  graph_timing_acquire(table.get(), "late");
  EXPECT_EQ(graph_timing_find(table.get(), "late"), kept);
  EXPECT_EQ(graph_timing_find(table.get(), "bank_b"), nullptr);
  EXPECT_EQ(kept->total[kGraphTimingPassSection], 0.0) << "the new name starts at rest";
}

}  // namespace
}  // namespace title

namespace title {
namespace {

TEST_F(Manager, CommandsOfUnknownSubCodeOrWrongSizeAreRefusedNotExecuted) {
  Graph* graph = Load(SmallImage());
  GraphInstance* a = graph->graph_create_instance();
  AudioPrintCapture capture;
  GraphCommand start{};
  start.sub_code = kGraphStart;
  start.instance = a;
  // The sub-code is valid but the size is not the one a start takes. The next command has the size
  // of a start with an unknown sub-code, and the third is only 2 bytes long, so each of the three
  // errors has its own cause.
  manager_->graph_manager_execute(&start, sizeof start);  // a link-sized start
  GraphCommand odd{};
  odd.sub_code = 16;
  manager_->graph_manager_execute(&odd, graph_command_bytes(kGraphStart));
  manager_->graph_manager_execute(&odd, 2);
  EXPECT_EQ(capture.errors().size(), 3u);
  // The refused start set no flag and took no reference, so the instance can still be stopped and
  // collected in the usual way below.
  EXPECT_EQ(Flags(a), kInstanceCreated);
  EXPECT_EQ(manager_->tick_list_head(), nullptr);
  EXPECT_EQ(graph->reference_count(), 0);
  graph->graph_stop_instance(a);
  Render();
  engine_->audio_engine_update();
  manager_->graph_manager_release_graph(graph);
}

// Fails the allocations of one size, so a chosen block of instance creation is missing.
uint32_t g_refused_size = 0;
// Matches by size alone, so every block of the chosen size is refused while the value is set. With
// 0, requests for one byte or more go through to operator new, which PlainFree pairs with operator
// delete.
void* RefusingAlloc(uint32_t size, uint32_t) {
  return size == g_refused_size ? nullptr : ::operator new(size);
}
void PlainFree(void* block) { ::operator delete(block); }

TEST(ManagerAlone, InstanceCreationFailsWholeWhenABlockIsMissingOrThePoolTooSmall) {
  audio_memory_reset_hooks_for_test();
  AudioMemoryHooks hooks;
  hooks.alloc_hook = &RefusingAlloc;
  hooks.free_hook = &PlainFree;
  audio_memory_fix_hooks(hooks);
  {
    // The list lives in this inner scope so that it is gone before the hooks are reset; a block it
    // got from these hooks is then also freed through them.
    AudioImageList images;
    // Five-channel bus and its mix output: 5 x 256 floats of sample buffers.
    const std::vector<uint8_t> bytes =
        ImageBuilder("g").named(16, "bus").named(17, "out", {0}).bytes();
    struct Case {
      const char* what;
      uint32_t pool_bytes;
      uint32_t refused_size;
      bool created;
    };
    // The bus needs 5 x 256 = 1280 floats, or 5120 bytes. A pool of 8192 bytes holds 2048 floats
    // and is enough; one of 4096 holds 1024 and is not. The third case has the large pool but
    // refuses the block of 5 x 1024 bytes, so only the allocation can fail there.
    const Case cases[] = {
        {"room for everything", 8192, 0, true},
        {"the pool holds 1024 floats, the bus needs 1280", 4096, 0, false},
        {"no bus buffer", 8192, 5 * 1024, false},
    };
    for (const Case& c : cases) {
      // The pool size is fixed when the manager is constructed, so each case needs a manager of
      // its own.
      GraphManager manager(nullptr, &images, c.pool_bytes);
      Graph* graph = manager.graph_manager_load_image(bytes.data(),
                                                      static_cast<uint32_t>(bytes.size()), "g",
                                                      nullptr, 2);
      ASSERT_NE(graph, nullptr) << c.what;
      const uint32_t states = g_live_op_states.load();
      AudioPrintCapture capture;
      // The refusal covers instance creation alone: the graph was loaded before it and is released
      // after it, both with working allocation.
      g_refused_size = c.refused_size;
      GraphInstance* instance = graph->graph_create_instance();
      g_refused_size = 0;
      EXPECT_EQ(instance != nullptr, c.created) << c.what;
      if (instance) {
        instance_flags_set(instance, kInstanceFinished);
        graph->graph_destroy_instance(instance);
      } else {
        EXPECT_FALSE(capture.errors().empty()) << c.what;
      }
      // Holds for both outcomes: after a failure the op states built so far must have been undone,
      // and after a success the destroy above has removed them.
      EXPECT_EQ(g_live_op_states.load(), states) << c.what;
      EXPECT_EQ(graph->live_instances(), 0u) << c.what;
      manager.graph_manager_release_graph(graph);
    }
  }
  audio_memory_reset_hooks_for_test();
}

}  // namespace
}  // namespace title
