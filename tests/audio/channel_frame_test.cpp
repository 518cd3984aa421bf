// The multi-channel frame: state sizes and offsets, the input-count limit, the connect pass and
// its target test, and the inert paths of an op whose state was never built.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/graph/graph.h"
#include "audio/graph/op_state.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/channel_fixture.h"
#include "tests/audio/support/image_builder.h"
#include "tests/audio/support/scripted_source_op.h"

namespace prismora::test {
namespace {

using title::channels::Gain1x1Op;
using title::channels::MultiChannelOp;

// Builds small graphs from text, or lays one mixing op over record words written by hand, and
// follows the op through reserving state bytes, instance init, connect, control frames and
// release. Build leaves graph_ and instance_ ready, so most tests go straight to the state and
// compare its kernel slots, entry bindings or offset. The hand-built op has these steps called on
// it one by one, which lets a test count the reports after a single step. The error capture is
// made before the first step whose reports count.
class ChannelFrame : public ChannelFixture {};

TEST_F(ChannelFrame, StateSizeIsTheMixingStateOfTheClassShape) {
  struct Case {
    const char* what;
    const char* line;
    uint32_t bytes;
  };
  // K counts the ops listed after inputs and N the entries; a dash takes up room too, which is why
  // the second case needs 128 bytes where the first needs 64. The shape is rows by columns, so
  // pan5 is 1 x 5 and quadsurround 4 x 5.
  const Case cases[] = {
      {"no inputs, no entries", "mix1x1 a master 1\n", 64},
      {"K 2, N 3, 1 x 1", "mix1x1 a master 1 inputs -,- entry - entry - entry -\n", 128},
      {"1 x 5, K 1, N 2", "pan5 a master 1 angle 0 second 0 focus 1 inputs - entry - entry -\n",
       160},
      {"4 x 5, K 8, N 1",
       "quadsurround a master 1 angle0 0 second0 0 focus0 1 angle1 0 second1 0 focus1 1 angle2 0 "
       "second2 0 focus2 1 angle3 0 second3 0 focus3 1 inputs -,-,-,-,-,-,-,- entry -\n",
       288},
      {"6 x 6, N 2", "diag6 a master 1 entry - entry -\n", 656},
  };
  for (const Case& c : cases) {
    Build(c.line);
    EXPECT_EQ(graph_->state_area_size(), c.bytes) << c.what;
    EXPECT_NE(State("a"), nullptr) << c.what;
  }
}

TEST_F(ChannelFrame, StatesLieOneAfterAnotherInProgramOrder) {
  Build("control v default 1\n"
        "mix1x1 a master 1 inputs -,- entry - entry - entry -\n"
        "mix1x1 b master 1 inputs -,- entry - entry - entry -\n");
  // The control comes first in the program but takes no room here: a starts at 0. Two inputs and
  // three entries need 128 bytes, so b starts at 128 and the area ends at 256.
  EXPECT_EQ(Channel("a")->state_offset(), 0u);
  EXPECT_EQ(Channel("b")->state_offset(), 128u);
  EXPECT_EQ(graph_->state_area_size(), 256u);
}

// An input's kernels fill consecutive slots of the state's kernel list, in the order the op
// offers them: the shelf saturator its shelf, clipper and second shelf, an empty input one empty
// slot, a filter its one kernel.
TEST_F(ChannelFrame, AnInputWithSeveralKernelsFillsThatManySlotsInOrder) {
  Build("shelf_saturator1 s level1 0 gain1 1 freq 1000 slope 1 level2 0 gain2 1 drive 0 knee 1 "
        "argument 0 factor 1\n"
        "lowpass1 l freq 1000 exponent 0 scale 1 shape 0 level 0 gain 1 limit 1\n"
        "mix1x1 a master 1 inputs s,-,l\n");
  ASSERT_NE(State("a"), nullptr);
  // Three slots from s, one for the dash and one from l. The assert guards the loop below, which
  // reads slots 0 to 4 without another bound.
  ASSERT_EQ(State("a")->base.kernel_slot_count, 5u);
  const title::KernelSlot* slots = title::op_state_kernel_slots(&State("a")->base);
  const title::AudioOp* shelf = graph_->op(0);
  const title::AudioOp* filter = graph_->op(1);
  ASSERT_EQ(shelf->kernel_slot_count(), 3u);
  // Expected kernel types in slot order. The dash keeps its place as type -1 with offset 0, so the
  // filter lands in slot 4, not 3.
  const int32_t types[5] = {9, 12, 9, -1, 4};
  const uint32_t offsets[5] = {shelf->offered_kernel(instance_, 0).ref,
                               shelf->offered_kernel(instance_, 1).ref,
                               shelf->offered_kernel(instance_, 2).ref, 0,
                               filter->offered_kernel(instance_, 0).ref};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(slots[i].type, types[i]) << "slot " << i;
    EXPECT_EQ(slots[i].offset, offsets[i]) << "slot " << i;
  }
  EXPECT_EQ(offsets[1], offsets[0] + 160);
  EXPECT_EQ(offsets[2], offsets[0] + 208);
}

TEST_F(ChannelFrame, EightInputsAreTakenNineAreRefusedBeforeAnythingIsBuilt) {
  Build("mix1x1 a master 1 inputs -,-,-,-,-,-,-,-\n");
  ASSERT_NE(State("a"), nullptr);
  EXPECT_EQ(State("a")->base.kernel_slot_count, 8u);

  const aobjc::Result assembled =
      aobjc::Assemble({{"g.txt", "graph g\nmix1x1 a master 1 inputs -,-,-,-,-,-,-,-,-\n"}});
  ASSERT_FALSE(assembled.errors.empty());
  EXPECT_EQ(assembled.errors[0], "g.txt:2: op 'a' (mix1x1): 9 inputs, at most 8");

  // The same record made by hand: the loader names the record and the rule.
  ImageBuilder image("g");
  // A constant master (no op, selector 0, value 1.0), then the counts, nine inputs and zero
  // entries; the nine input indices follow the counts. Each index is empty, which leaves the count
  // as the one thing wrong.
  std::vector<uint32_t> words = {title::kNoIndex, 0, ImageBuilder::f(1.0f), 9, 0};
  words.insert(words.end(), 9, title::kNoIndex);
  image.named(61, "a", words);
  AudioPrintCapture capture;
  EXPECT_EQ(Load(image.bytes()), nullptr);
  ASSERT_FALSE(capture.errors().empty());
  EXPECT_NE(capture.errors()[0].find("record 0 at offset 20, opcode 61: input count above 8"),
            std::string::npos)
      << capture.errors()[0];
}

// An op built over a record by hand, outside any image, so that what the loader refuses can
// still reach the frame: its own instance memory, filled with a pattern nothing may change.
class HandBuiltOp {
 public:
  // Writes the words as big-endian bytes, four per word, and calls load on them directly. The
  // record buffer gets its full size before its address is passed on and isn't resized afterwards.
  // The pattern is laid down before the test makes its first lifecycle call, so a byte that
  // differs later was written by one of those calls.
  HandBuiltOp(title::Graph* graph, std::vector<uint32_t> words) {
    record_.resize(4 * words.size());
    for (size_t i = 0; i < words.size(); ++i) title::store_be32(record_.data() + 4 * i, words[i]);
    op_ = new (storage_) Gain1x1Op(graph, 61);
    end_ = op_->load(record_.data());
    op_->set_inline_offset(0);
    std::memset(state_area_, kPattern, sizeof state_area_);
    instance_.inline_area = inline_area_;
    instance_.state_area = state_area_;
    instance_.graph = graph;
  }
  // The op was made with placement new in storage_, so its destructor has to be called by hand.
  // Nothing here releases the instance's state; a test that built one calls instance_release
  // itself.
  ~HandBuiltOp() { op_->~Gain1x1Op(); }
  // op_ and the instance's area pointers point into this object, so a copy would still refer to
  // the original's memory.
  HandBuiltOp(const HandBuiltOp&) = delete;
  HandBuiltOp& operator=(const HandBuiltOp&) = delete;

  Gain1x1Op* op() { return op_; }
  title::GraphInstance* instance() { return &instance_; }
  const uint8_t* end() const { return end_; }
  bool state_area_untouched() const {
    for (uint8_t b : state_area_) {
      if (b != kPattern) return false;
    }
    return true;
  }

 private:
  static constexpr uint8_t kPattern = 0xA5;
  alignas(16) unsigned char storage_[sizeof(Gain1x1Op)];
  Gain1x1Op* op_;
  std::vector<uint8_t> record_;
  const uint8_t* end_ = nullptr;
  alignas(16) uint8_t inline_area_[64] = {};
  alignas(16) uint8_t state_area_[512];
  title::GraphInstance instance_;
};

TEST_F(ChannelFrame, NineInputsReportOncePerPhaseReserveNothingAndStayInert) {
  Build("control v default 1\n");
  std::vector<uint32_t> words = {0, title::kNoIndex, 0, ImageBuilder::f(1.0f), 9, 1};
  words.insert(words.end(), 9, 0);                                   // inputs: op 0
  words.insert(words.end(), {0, title::kNoIndex, 0, ImageBuilder::f(1.0f)});  // entry: op 0
  HandBuiltOp built(graph_, words);
  AudioPrintCapture capture;

  // Over the limit, the op hands back the offset it was given, 96 in and 96 out, so it reserves no
  // bytes.
  EXPECT_EQ(built.op()->end_of_build(96), 96u);
  EXPECT_EQ(built.op()->state_offset(), 96u);
  EXPECT_EQ(built.op()->binding_kind(), title::kBindingUnbound);
  EXPECT_EQ(capture.errors().size(), 1u);

  // Init reports a second time. Connect, the control frame and both releases must then cope
  // without a state and stay silent, so the count holds at 2.
  built.op()->instance_init(built.instance());
  EXPECT_EQ(capture.errors().size(), 2u);
  built.op()->connect(built.instance());
  built.op()->control_frame(built.instance());
  built.op()->instance_release(built.instance());
  built.op()->instance_release(built.instance());
  EXPECT_EQ(capture.errors().size(), 2u);
  EXPECT_EQ(built.op()->state(built.instance()), nullptr);
  EXPECT_TRUE(built.state_area_untouched());
}

TEST_F(ChannelFrame, IndicesPastTheOpCountReadZeroBindNothingAndReportOncePerInstance) {
  Build("control v default 1\n");
  // Master from op 40, one input naming op 41, entries targeting op 42 and none with a gain
  // from op 43: a graph of one op.
  const std::vector<uint32_t> words = {0,  40, 0, 0,  1,  2,  41, 42, title::kNoIndex, 0,
                                       ImageBuilder::f(1.0f), title::kNoIndex, 43, 0, 0};
  HandBuiltOp built(graph_, words);
  AudioPrintCapture capture;
  // Unlike nine inputs, bad indices don't stop the state from being built: it goes to offset 0 and
  // the assert below finds it.
  built.op()->end_of_build(0);
  built.op()->instance_init(built.instance());
  built.op()->connect(built.instance());
  built.op()->control_frame(built.instance());
  // A second frame meets the same bad indices to show that the report isn't repeated: four bad
  // indices and two frames, one error in total.
  built.op()->control_frame(built.instance());
  ASSERT_NE(built.op()->state(built.instance()), nullptr);
  title::MultiChannelOpState* s = built.op()->state(built.instance());
  EXPECT_EQ(title::op_state_kernel_slots(&s->base)[0].type, title::kEmptyKernelSlot);
  EXPECT_EQ(title::mc_state_inputs(s)[0].kind, 0xFFFFFFFFu);
  EXPECT_EQ(title::mc_state_target(s)[0], 0.0f);  // master read as 0
  EXPECT_EQ(capture.errors().size(), 1u);
  built.op()->instance_release(built.instance());
}

TEST_F(ChannelFrame, ConnectBindsKernelsAndEntriesAndLeavesMinusOneSlotsUnbound) {
  ScriptedSourceRegistration scripted;
  Build("test_mix k a k b k gain 0\n"
        "test_tone tone freq 440 level - glide 0\n"
        "pan2 p master 1 pan 0 inputs -,k entry tone entry -\n");
  title::MultiChannelOpState* s = State("p");
  const title::KernelSlot* kernels = title::op_state_kernel_slots(&s->base);
  EXPECT_EQ(kernels[0].type, title::kEmptyKernelSlot);
  EXPECT_EQ(kernels[0].offset, 0u);
  EXPECT_EQ(kernels[1].type, static_cast<int32_t>(ScriptedSource::kKernelType));
  EXPECT_EQ(kernels[1].offset, ScriptedSource::kKernelRef);
  const title::ValueBinding* inputs = title::mc_state_inputs(s);
  EXPECT_EQ(inputs[0].kind, Op("tone")->binding_kind());
  EXPECT_EQ(inputs[0].offset, Op("tone")->state_offset());
  EXPECT_EQ(inputs[1].kind, 0xFFFFFFFFu);
  EXPECT_EQ(inputs[1].offset, 0u);
}

TEST_F(ChannelFrame, AnEntryTargetLackingTheFormatOrTheMixingFlagIsReportedOnceAndLeftUnbound) {
  // Made before Build, since Build itself runs the connect pass that prints the reports.
  AudioPrintCapture capture;
  Build("control v default 1\n"
        "test_tone tone freq 440 level - glide 0\n"  // 0x800 without 0x10000
        "xfade x position 0\n"                       // 0x800 and 0x10000
        "mix1x1 m master 1 entry tone entry v entry x\n");
  // One report each for tone and v. The entry for x still binds, so a refused entry doesn't stop
  // the ones after it.
  EXPECT_EQ(capture.errors().size(), 2u);
  const title::ValueBinding* inputs = title::mc_state_inputs(State("m"));
  EXPECT_EQ(inputs[0].kind, 0xFFFFFFFFu);
  EXPECT_EQ(inputs[1].kind, 0xFFFFFFFFu);
  EXPECT_EQ(inputs[2].kind, title::kStateKindMultiChannel);
  EXPECT_EQ(inputs[2].offset, Channel("x")->state_offset());
}

// Two mixing ops taking each other as entries, one of them played: every pass that follows the
// bindings (buffers, kernel memory, processing) stops where the ring closes instead of recursing
// until the stack runs out.
TEST_F(ChannelFrame, OpsBoundInACycleAreCutWhereTheCycleCloses) {
  AudioPrintCapture capture;
  Build("control v default 1\n"
        "mix1x1 a master 1 entry b\n"
        "mix1x1 b master 1 entry a\n"
        "mix1 out source a\n");
  // The build accepts the ring: each op's entry holds the other's state offset. Without this check
  // the render below could pass merely because nothing was bound.
  EXPECT_EQ(title::mc_state_inputs(State("a"))[0].offset, Channel("b")->state_offset());
  EXPECT_EQ(title::mc_state_inputs(State("b"))[0].offset, Channel("a")->state_offset());
  graph_->graph_start_instance(instance_);
  Render(4);
  EXPECT_EQ(State("a")->base.in_pass, 0);
  EXPECT_EQ(State("b")->base.in_pass, 0);
  graph_->graph_stop_instance(instance_);
  Render();
  engine_->audio_engine_update();
  instance_ = nullptr;
}

TEST_F(ChannelFrame, ReleasingTwiceDestroysTheStateOnce) {
  Build("mix1x1 a master 1 entry -\n");
  // Read after Build so that a's own state is in the count; two releases must lower it by exactly
  // one.
  const uint32_t live = title::live_mc_states.load();
  Channel("a")->instance_release(instance_);
  Channel("a")->instance_release(instance_);
  EXPECT_EQ(title::live_mc_states.load(), live - 1);
  EXPECT_EQ(State("a"), nullptr);
  Frame();  // a released state is not ticked
}

TEST_F(ChannelFrame, EveryClassAnswersTheMultiChannelFamilyAndFlagsOfItsColumns) {
  struct Case {
    const char* line;
    uint32_t flags;
  };
  // The column count picks one bit: 0x800 for one, 0x1000 for two, 0x2000 for four, 0x4000 for
  // five, 0x8000 for six. The other bits, 0x10010000, are the same throughout. Rows don't matter:
  // mix1x1 and xfade, with one row and two, share a value.
  const Case cases[] = {
      {"mix1x1 a master 1\n", 0x10010800},
      {"xfade a position 0\n", 0x10010800},
      {"pan2 a master 1 pan 0\n", 0x10011000},
      {"dualpan a master 1 pan0 0 pan1 0\n", 0x10011000},
      {"matrix2x4 a p0 1 p1 0 p2 0 p3 0 p4 0 p5 0 p6 0 p7 1\n", 0x10012000},
      {"pan5 a master 1 angle 0 second 0 focus 1\n", 0x10014000},
      {"diag5 a gain 1\n", 0x10014000},
      {"map5to6 a gain 1 level 0\n", 0x10018000},
      {"diag6 a master 1\n", 0x10018000},
      {"pan6 a master 1 angle 0 second 0 focus 1 level 0\n", 0x10018000},
  };
  for (const Case& c : cases) {
    Build(c.line);
    EXPECT_EQ(Channel("a")->flags(), c.flags) << c.line;
    EXPECT_EQ(Channel("a")->family_code(), 3u) << c.line;
    EXPECT_EQ(Channel("a")->binding_kind(), title::kStateKindMultiChannel) << c.line;
  }
}

}  // namespace
}  // namespace prismora::test
