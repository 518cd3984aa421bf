/*
 * Loads small op graphs, posts requests to their named ops, renders so that the requests take
 * effect, then reads values and counts back. The tests cover lookup by name and kind, control,
 * vector and trigger requests, output reads, and what is reported for a bad component or a cue
 * with an unsuitable target. A test that starts an instance stops it and renders once more before
 * it releases the graph, because a graph stays busy while its instance exists.
 */
#include "audio/graph/interface_ops.h"

#include <gtest/gtest.h>

#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/fixture_bytes.h"
#include "tests/audio/support/image_builder.h"

namespace title {
namespace {

using prismora::test::AudioPrintCapture;
using prismora::test::ImageBuilder;

class InterfaceOps : public prismora::test::EngineFixture {
 protected:
  // Renders once after the start so that the start has been carried out before the caller posts to
  // the instance. The checks are EXPECTs because a gtest ASSERT returns void and cannot be used in
  // a function that returns a value.
  GraphInstance* Started(Graph* graph) {
    GraphInstance* instance = graph->graph_create_instance();
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(graph->graph_start_instance(instance), 1u);
    Render();
    return instance;
  }
};

TEST_F(InterfaceOps, TheHandMadeFixtureBuildsThreeOpsInNoList) {
  Graph* graph = Load(prismora::test::InterfaceFixtureBytes());
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->op_count(), 3u);
  EXPECT_STREQ(graph->name_base(), "test");
  // None of the three ops may be filed in any of the graph's five lists, the tick list included.
  for (const U32Array* list : {&graph->list_a(), &graph->list_b(), &graph->list_c(),
                               &graph->list_d(), &graph->tick_list()}) {
    EXPECT_EQ(list->count, 0u);
  }
  // The graph reports the image as taken, and the engine's own image list must hold nothing.
  EXPECT_TRUE(graph->image_taken());
  EXPECT_TRUE(engine_->engine_image_list()->empty());
  manager_->graph_manager_release_graph(graph);
}

TEST_F(InterfaceOps, LookupsAreExactAndKindFiltered) {
  // The two ops named volume sit at indices 0 and 3 with different values, so the duplicate case
  // can tell which one a lookup returns.
  Graph* graph = Load(ImageBuilder("bank")
                          .named(0, "volume", {ImageBuilder::f(1.0f)})
                          .named(3, "hits")
                          .named(2, "hit", {1})
                          .named(0, "volume", {ImageBuilder::f(2.0f)})
                          .bytes());
  ASSERT_NE(graph, nullptr);
  struct Case {
    const char* what;
    AudioOp* found;
    AudioOp* expected;
  };
  const Case cases[] = {
      {"control by kind 1", graph->graph_find_kind_1("volume"), graph->op(0)},
      {"counter by kind 8", graph->graph_find_kind_8("hits"), graph->op(1)},
      {"cue by kind 4", graph->graph_find_kind_4("hit"), graph->op(2)},
      {"letter case differs", graph->graph_find_kind_1("Volume"), nullptr},
      {"prefix only", graph->graph_find_kind_1("vol"), nullptr},
      {"right name, wrong kind", graph->graph_find_kind_2("volume"), nullptr},
      {"duplicate names: the lower index", graph->graph_find_kind_1("volume"), graph->op(0)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
  manager_->graph_manager_release_graph(graph);
}

TEST_F(InterfaceOps, ControlsVectorsAndCountersThroughTheRing) {
  // The first operand of an output op is the index of its source and the last a constant. So level
  // follows op 0, while fixed has kNoIndex and yields its own 0.25.
  Graph* graph = Load(ImageBuilder("bank")
                          .named(0, "volume", {ImageBuilder::f(1.0f)})
                          .named(3, "hits")
                          .named(2, "hit", {1})
                          .named(4, "place", {0, 0, 0})
                          .named(1, "level", {0, 0, ImageBuilder::f(0.0f)})
                          .named(1, "fixed", {kNoIndex, 0, ImageBuilder::f(0.25f)})
                          .bytes());
  ASSERT_NE(graph, nullptr);
  GraphInstance* instance = Started(graph);
  // The number in each lookup's name is 1 shifted left by the type given to the builder: type 0 is
  // found by kind 1, type 3 by kind 8, type 4 by kind 16.
  auto* control = static_cast<ControlOp*>(graph->graph_find_kind_1("volume"));
  auto* counter = static_cast<EventCounterOp*>(graph->graph_find_kind_8("hits"));
  auto* cue = static_cast<CueOp*>(graph->graph_find_kind_4("hit"));
  auto* vector = static_cast<VectorControlOp*>(graph->graph_find_kind_16("place"));
  auto* level = static_cast<OutputOp*>(graph->graph_find_kind_2("level"));
  auto* fixed = static_cast<OutputOp*>(graph->graph_find_kind_2("fixed"));

  EXPECT_FLOAT_EQ(control->value(instance, 0), 1.0f);
  // A null instance is refused with 0 when posting; accepted requests return 1.
  EXPECT_EQ(engine_post_set_control(control, nullptr, 0.5f), 0u);
  EXPECT_EQ(engine_post_set_control(control, instance, 0.5f), 1u);
  EXPECT_EQ(engine_post_set_control(control, instance, 0.75f), 1u);
  const float xyz[3] = {3.0f, 4.0f, 0.0f};
  EXPECT_EQ(engine_post_set_vector(vector, instance, xyz), 1u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(engine_post_trigger(cue, instance), 1u);
  Render(2);  // a whole control frame: the outputs recompute

  EXPECT_FLOAT_EQ(control->value(instance, 0), 0.75f) << "the last set wins";
  // Component 0 is the vector's length, sqrt(9 + 16 + 0) = 5, and components 1 to 3 are the posted
  // coordinates.
  const float components[4] = {5.0f, 3.0f, 4.0f, 0.0f};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(vector->value(instance, k), components[k]);
  // Reading with true also clears the counter: the first read returns the three triggers, the
  // second 0.
  EXPECT_EQ(engine_read_state_word(counter, instance, true), 3u);
  EXPECT_EQ(engine_read_state_word(counter, instance, true), 0u);
  EXPECT_EQ(engine_read_state_word(counter, nullptr, true), 0u);
  EXPECT_FLOAT_EQ(engine_read_output_locked(level, instance), 0.75f);
  EXPECT_FLOAT_EQ(engine_read_output_locked(fixed, instance), 0.25f);
  {
    // A control has only component 0 and a vector 0 to 3, so both reads are one past the end. Each
    // returns kAudioBaseConstant and prints one error; the inner block limits the capture to these
    // two.
    AudioPrintCapture capture;
    EXPECT_FLOAT_EQ(control->value(instance, 1), kAudioBaseConstant);
    EXPECT_FLOAT_EQ(vector->value(instance, 4), kAudioBaseConstant);
    EXPECT_EQ(capture.errors().size(), 2u);
  }
  graph->graph_stop_instance(instance);
  Render();
  manager_->graph_manager_release_graph(graph);
}

TEST_F(InterfaceOps, ACueAimedAtAnOpWithoutEventsOnlyReports) {
  Graph* graph = Load(ImageBuilder("bank")
                          .named(0, "volume", {ImageBuilder::f(1.0f)})
                          .named(2, "hit", {0})
                          .bytes());
  ASSERT_NE(graph, nullptr);
  GraphInstance* instance = Started(graph);
  // Created after the start, so that only lines printed from the trigger onwards are counted.
  AudioPrintCapture capture;
  // Posting succeeds although op 0 takes no events. The mismatch costs one debug line and leaves
  // the control at its initial 1.0.
  EXPECT_EQ(engine_post_trigger(static_cast<CueOp*>(graph->op(1)), instance), 1u);
  Render();
  EXPECT_EQ(capture.debug().size(), 1u);
  EXPECT_FLOAT_EQ(graph->op(0)->value(instance, 0), 1.0f);
  graph->graph_stop_instance(instance);
  Render();
  manager_->graph_manager_release_graph(graph);
}

}  // namespace
}  // namespace title
