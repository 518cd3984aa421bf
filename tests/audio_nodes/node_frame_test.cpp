// The frame every node op shares: inputs, the once-per-tick guard, undefined outputs, events,
// the control value, and the loader's refusals of records the ops cannot run.
#include <gtest/gtest.h>

#include "audio/engine/graph_manager.h"
#include "audio/nodes/node_classes.h"
#include "tests/audio_nodes/node_fixture.h"

namespace title {
namespace {

using prismora::test::AudioPrintCapture;
using prismora::test::ImageBuilder;
using prismora::test::NodeFixture;

// Builds small graphs from raw record words and steps them one tick at a time, so a check falls
// either inside a tick or after a known number of them. A test loads its image through the
// fixture, changes the source op that other ops read, renders, and compares outputs and counters.
// The last test goes the other way: it loads images that must yield no graph and matches the
// printed reports.
class NodeFrame : public NodeFixture {};

TEST_F(NodeFrame, ALazyOpReadTwiceInATickEvaluatesOnceAndAgainNextTick) {
  ImageBuilder b("g");
  // The sum's words are an input count of 2, then output 0 of the source and the constant 1, so a
  // source value of 2 gives 3.
  Source(b).named(32, "sum", Cat({{2}, From(0), K(1.0f)}));
  ASSERT_NE(Start(b), nullptr);
  source(0)->values[0] = 2.0f;
  // Reads made while starting are left out by comparing against this count instead of against 0.
  const int before = source(0)->reads;
  EXPECT_FLOAT_EQ(read(1), 3.0f);
  source(0)->values[0] = 5.0f;
  EXPECT_FLOAT_EQ(read(1), 3.0f) << "the second read in the tick returns the cached sum";
  EXPECT_EQ(source(0)->reads - before, 1);
  // Rendering moves the engine to the next tick, which ends the life of the cached sum; the new
  // source value then gives 5 + 1 = 6 at the cost of one more source read.
  Render();
  EXPECT_FLOAT_EQ(read(1), 6.0f);
  EXPECT_EQ(source(0)->reads - before, 2);
}

TEST_F(NodeFrame, UndefinedOutputsReportAndGiveZero) {
  ImageBuilder b("g");
  // Op indices follow the order of the records: source 0, vec 1, spring 2, knob 3.
  Source(b)
      .named(26, "vec", Cat({K(3.0f), K(4.0f), K(0.0f), {kNoIndex}}))
      .named(30, "spring", Cat({{0, 0}, K(1.0f), K(1.0f)}))
      .named(0, "knob", {f(0.5f)});
  ASSERT_NE(Start(b), nullptr);
  AudioPrintCapture capture;
  // Each index is one past the last output the op defines: 4 for the composed vector (length, then
  // three components), 2 for the spring, 1 for the control.
  EXPECT_FLOAT_EQ(read(1, 4), 0.0f);
  EXPECT_FLOAT_EQ(read(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(read(3, 1), 0.0f);
  // A report may land in either of the capture's two channels, so the total is checked rather than
  // the split.
  EXPECT_EQ(capture.null_errors() + static_cast<int>(capture.errors().size()), 3);
  // The length and components of the composed vector, and its vector form.
  EXPECT_NEAR(read(1, 0), 5.0f, 1e-6f);
  EXPECT_FLOAT_EQ(read(1, 1), 3.0f);
  // The 9s make a written zero distinguishable from an element left untouched, which is what the
  // check of the fourth element relies on.
  float v[4] = {9, 9, 9, 9};
  graph_->op(1)->vector_value(instance_->inline_area, v);
  EXPECT_FLOAT_EQ(v[0], 3.0f);
  EXPECT_FLOAT_EQ(v[1], 4.0f);
  EXPECT_FLOAT_EQ(v[3], 0.0f);
  graph_->op(1)->vector_value(instance_->inline_area, nullptr);  // reported, nothing written
}

TEST_F(NodeFrame, ComposeWithConstantsNeverChangesAndAddsToItsVectorSource) {
  ImageBuilder b("g");
  Source(b)
      .named(26, "fixed", Cat({K(3.0f), K(4.0f), K(0.0f), {kNoIndex}}))
      .named(26, "moved", Cat({K(1.0f), K(0.0f), K(0.0f), {0}}));
  // This instance is created but not started, so the first reads see init values only: length
  // sqrt(9 + 16) = 5, and 1 + 0 with the source vector still zero.
  ASSERT_NE(Create(b), nullptr);
  EXPECT_NEAR(read(1, 0), 5.0f, 1e-6f) << "valid from instance creation";
  EXPECT_FLOAT_EQ(read(2, 1), 1.0f);
  instance_flags_set(created_, kInstanceFinished);
  graph_->graph_destroy_instance(created_);
  // Cleared because the instance is gone; otherwise Reset would flag and destroy it a second time
  // at teardown.
  created_ = nullptr;
  instance_ = graph_->graph_create_instance();
  graph_->graph_start_instance(instance_);
  source(0)->vector[0] = 2.0f;
  source(0)->vector[2] = 5.0f;
  // The source vector now adds in: x is 1 + 2 = 3 and z is 0 + 5 = 5, while the op with no vector
  // source keeps its length of 5.
  Render(3);
  EXPECT_NEAR(read(1, 0), 5.0f, 1e-6f);
  EXPECT_FLOAT_EQ(read(2, 1), 3.0f);
  EXPECT_FLOAT_EQ(read(2, 3), 5.0f);
}

TEST_F(NodeFrame, TheControlValueTakesSetControlAndScriptStores) {
  ImageBuilder b("g");
  b.named(0, "knob", {f(0.3f)});
  ASSERT_NE(Start(b), nullptr);
  auto* knob = static_cast<ControlOp*>(graph_->op(0));
  // Masked before comparing, since the op may carry other flags as well.
  EXPECT_EQ(knob->flags() & kOpFlagSetValue, kOpFlagSetValue);
  const float initial = 0.3f;
  EXPECT_EQ(std::memcmp(knob->value_address(instance_), &initial, 4), 0) << "bit for bit";
  // The return value 1 means the set was accepted for posting; the value itself changes only when
  // the next render takes it from the ring.
  ASSERT_EQ(engine_post_set_control(knob, instance_, 0.8f), 1u);
  EXPECT_FLOAT_EQ(read(0), 0.3f) << "the set waits in the ring";
  Render();
  EXPECT_FLOAT_EQ(read(0), 0.8f);
  // A direct store bypasses the ring and shows at once, and -2 comes back as stored, without being
  // clamped.
  knob->set_value(instance_->inline_area, -2.0f);
  EXPECT_FLOAT_EQ(read(0), -2.0f);
}

TEST_F(NodeFrame, EventsReachOnlyOpsThatTakeThem) {
  // A trigger whose rising target is the source (takes events), whose falling target is none.
  ImageBuilder b("g");
  Source(b).named(48, "gate", Cat({{0, 0}, K(0.5f), K(0.0f), K(0.0f), K(1.0f), {0, kNoIndex}}));
  ASSERT_NE(Start(b), nullptr);
  source(0)->values[0] = 1.0f;
  // The input goes from 0 to 1 here, which sends the one event; the later fall back to 0 must
  // leave the count at 1.
  Render();
  EXPECT_EQ(source(0)->events, 1);
  source(0)->values[0] = 0.0f;
  Render();
  EXPECT_EQ(source(0)->events, 1) << "no falling target";
}

// One refused image: a label for failure messages, the bytes to load, and a fragment the printed
// report must contain.
struct Refusal {
  const char* what;
  std::vector<uint8_t> image;
  const char* rule;
};

TEST_F(NodeFrame, TheLoaderRefusesRecordsTheOpsCannotRun) {
  auto f = ImageBuilder::f;
  auto image = [](ImageBuilder b) { return b.bytes(); };
  // Curve words: the input op and selector, the exponent input, the point count, then four words a
  // point with the key first. Everything but the count of 1 is well formed.
  std::vector<uint32_t> one_point = {0, 0, kNoIndex, 0, f(1.0f), 1, f(0.0f), f(1.0f), kNoIndex, 0};
  // Two points whose first words are both 1.0, so the keys are equal rather than falling; equal
  // must be refused too.
  std::vector<uint32_t> equal_keys = {0, 0, kNoIndex, 0, f(1.0f), 2,
                                      f(1.0f), f(0.0f), kNoIndex, 0,
                                      f(1.0f), f(1.0f), kNoIndex, 0};
  // Entry count 1 and a constant threshold; the loop adds the entry's four inputs of three words
  // each, so the record has its full length and only the count is wrong.
  std::vector<uint32_t> choice_words = {1, kNoIndex, 0, f(0.0f)};
  for (int i = 0; i < 4; ++i) choice_words.insert(choice_words.end(), {kNoIndex, 0, f(1.0f)});
  // Each image has a valid op as record 0 and the faulty one as record 1, which lets the loop look
  // for the same record number in each report.
  const Refusal cases[] = {
      {"an input op index past the op count",
       image(ImageBuilder("g").named(0, "k", {f(0)}).named(38, "frac", {7, 0})), "op index >= count"},
      {"a vector input naming a scalar op",
       image(ImageBuilder("g").named(0, "knob", {f(0)}).named(171, "near", {0, 0, 0})),
       "vector input names no vector op"},
      {"a curve of one point", image(ImageBuilder("g").named(0, "k", {f(0)}).named(19, "c", one_point)),
       "fewer than 2 breakpoints"},
      {"curve keys not increasing",
       image(ImageBuilder("g").named(0, "k", {f(0)}).named(19, "c", equal_keys)),
       "keys not increasing"},
      {"a choice of one entry",
       image(ImageBuilder("g").named(0, "k", {f(0)}).named(170, "pick", choice_words)),
       "entry count outside 2..24"},
      {"a sum of one input",
       image(ImageBuilder("g").named(0, "k", {f(0)}).named(32, "s", {1, kNoIndex, 0, f(1.0f)})),
       "fewer than 2 inputs"},
      {"an event target without events",
       image(ImageBuilder("g").named(0, "k", {f(0)}).named(
           174, "acc", {kNoIndex, 0, f(0), kNoIndex, 0, f(1), kNoIndex, 0, f(1), 0})),
       "event target takes no events"},
  };
  for (const Refusal& c : cases) {
    // A fresh capture per case keeps one case's report from satisfying the next.
    AudioPrintCapture capture;
    Graph* graph = Load(c.image, 1);
    EXPECT_EQ(graph, nullptr) << c.what;
    // The messages are joined so that the match does not depend on which of them carries the rule
    // or the record number.
    std::string all;
    for (const std::string& e : capture.errors()) all += e;
    EXPECT_NE(all.find(c.rule), std::string::npos) << c.what << ": " << all;
    EXPECT_NE(all.find("record 1"), std::string::npos) << c.what << " names the record: " << all;
  }
}

}  // namespace
}  // namespace title
