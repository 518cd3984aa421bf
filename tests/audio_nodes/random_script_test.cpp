// Chance and the script: seeded draws and picks from the one engine-wide stream, the weighted
// choice's reload and increments, and the script machine instruction by instruction, with its
// step cap, its run-time refusals and the loader's program check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "audio/engine/audio_engine.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "audio/nodes/script_op.h"
#include "tests/audio_nodes/node_fixture.h"

namespace title {
namespace {

using prismora::test::AudioPrintCapture;
using prismora::test::ImageBuilder;
using prismora::test::NodeFixture;

using prismora::test::kNaN;

// Drives the random, choice and script ops by command code and checks their values, their inline
// state and what reaches the source op. The chance tests rely on a known starting seed, so
// expected draws can be worked out by hand; the function here repeats the engine's seed step,
// wrapping at 32 bits, to check how far the stream has moved. The script tests load a program as
// raw words, start it with command 0 and render once to run it. They then look at the stores,
// events and commands the source recorded, and at the script's own state.
uint32_t Lcg(uint32_t seed) { return (seed + 99923u) * 72649u; }

class Chance : public NodeFixture {};

TEST_F(Chance, DrawsAndPicksShareOneSeededStream) {
  // Uniform draws in [2, 10) and picks among 10, 20, 30 weighted 1, 2, 3, alternating.
  auto entry = [](float value, float weight) {
    // Scale 1 and increment 0 leave the weights alone after a pick, so they stay 1, 2, 3 and each
    // pick works on the same total of 6.
    return NodeFixture::Cat({K(value), K(weight), K(1.0f), K(0.0f)});
  };
  ImageBuilder b("g");
  b.named(29, "draw", Cat({K(2.0f), K(10.0f)}))
      .named(170, "pick", Cat({{3}, K(0.0f), entry(10, 1), entry(20, 2), entry(30, 3)}));
  ASSERT_NE(Start(b), nullptr);
  AudioOp* draw = graph_->op(0);
  AudioOp* pick = graph_->op(1);
  struct Golden {
    AudioOp* op;
    float value;
  };
  // Seeds 0xB0B0382B, 0x3923DAEE, 0x30DC3709, 0x7E6E613C.
  const Golden golden[] = {{draw, 7.52151108f}, {pick, 20.0f}, {draw, 3.52688169f},
                           {pick, 20.0f}};
  // The seed divided by 2^32 gives the fraction. The first is about 0.690, so the draw is 2 + 8 x
  // 0.690 = 7.52. The second is about 0.223, and 6 x 0.223 = 1.34 falls past the weight 1 of the
  // first entry and inside the 2 of the second, giving 20. The order matters, since both ops
  // advance the same seed.
  for (const Golden& g : golden) {
    g.op->command(instance_, 0);
    EXPECT_FLOAT_EQ(g.op->value(instance_, 0), g.value);
  }
  EXPECT_FLOAT_EQ(read(0), 3.52688169f) << "reading never draws";
  uint32_t seed = 0;
  // Four steps were used by the commands above; the fifth is the one next_noise takes itself.
  for (int i = 0; i < 5; ++i) seed = Lcg(seed);
  EXPECT_EQ(engine_->next_noise(), seed) << "one seed step per draw";
}

TEST_F(Chance, IntegerAndRingDrawsStayInRange) {
  ImageBuilder b("g");
  // Bounds of 1.5 and 6.7 hold the whole numbers 2 to 6.
  b.named(29, "whole", Cat({K(1.5f), K(6.7f)}))
      .named(29, "ring", Cat({K(0.0f), K(4.0f)}))  // starts on the ring at 0
      .named(29, "point", Cat({K(3.0f), K(2.0f)}));  // span -1: no ring
  ASSERT_NE(Start(b), nullptr);
  bool seen[8] = {};
  // With 400 draws over five values, the test also expects each of them to turn up at least once.
  for (int i = 0; i < 400; ++i) {
    graph_->op(0)->command(instance_, 1);
    const float v = read(0);
    ASSERT_EQ(v, std::floor(v));
    ASSERT_GE(v, 2.0f);
    ASSERT_LE(v, 6.0f);
    // The range checks above end the test on a bad value, so the index stays inside the eight
    // slots.
    seen[static_cast<int>(v)] = true;
  }
  for (int v = 2; v <= 6; ++v) EXPECT_TRUE(seen[v]) << v;
  // The first step is compared with the starting value, so it has to move as well.
  float previous = read(1);
  for (int i = 0; i < 200; ++i) {
    graph_->op(1)->command(instance_, 2);
    const float v = read(1);
    ASSERT_EQ(v, std::floor(v));
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 4.0f);
    ASSERT_NE(v, previous) << "a ring step always moves";
    previous = v;
  }
  graph_->op(2)->command(instance_, 2);
  EXPECT_FLOAT_EQ(read(2), 0.0f) << "a ring of no places keeps the value";
  AudioPrintCapture capture;
  // The op takes codes 0, 1 and 2; code 3 is reported.
  graph_->op(0)->command(instance_, 3);
  EXPECT_EQ(capture.null_errors(), 1);
}

TEST_F(Chance, ChoiceReloadsWithAFreshTotalAndGivesEachEntryItsOwnIncrement) {
  // Entries A (10, weight 1, scale 0, increment 0.5) and B (20, weight 1, scale 0, increment
  // 0.25); the threshold comes from the source.
  auto entry = [](float value, float increment) {
    // Weight 1 and scale 0 mean a picked entry drops to weight 0 until it grows again or the
    // weights are reloaded.
    return NodeFixture::Cat({K(value), K(1.0f), K(0.0f), K(increment)});
  };
  ImageBuilder b("g");
  Source(b).named(170, "pick", Cat({{2}, From(0), entry(10, 0.5f), entry(20, 0.25f)}));
  ASSERT_NE(Start(b), nullptr);
  // Set above the total on purpose: even the reloaded total of 2 is below 5, so this also shows
  // that a pick reloads once and then goes on to choose.
  source(0)->values[0] = 5.0f;  // total 2 at or below: reload first
  graph_->op(1)->command(instance_, 0);
  // After the reload the total is 2 again: r = 2 x 0.69 picks B (with a total of 0 it would
  // have been A).
  EXPECT_FLOAT_EQ(read(1), 20.0f);
  // Points into the instance's live record, so the checks after the next command see the updated
  // weights without fetching it again.
  const auto* s = reinterpret_cast<const WeightedChoiceState*>(
      graph_->op(1)->inline_record(instance_));
  EXPECT_FLOAT_EQ(s->weights[1], 0.0f) << "the chosen weight times its scale";
  // 1 + 0.5; using the increment of the chosen entry B instead would give 1.25.
  EXPECT_FLOAT_EQ(s->weights[0], 1.5f) << "A grows by its own increment";
  // Command 1 reloads the weights without picking, so B goes from 0 back to 1.
  graph_->op(1)->command(instance_, 1);
  EXPECT_FLOAT_EQ(s->weights[1], 1.0f);
  EXPECT_FLOAT_EQ(read(1), 20.0f) << "a reload keeps the chosen value";
}

TEST_F(Chance, ZeroWeightsStillPickAValidEntry) {
  auto entry = [](float value, float weight) {
    return NodeFixture::Cat({K(value), K(weight), K(1.0f), K(0.0f)});
  };
  ImageBuilder b("g");
  // With all weights 0 the total is 0 and stays 0 after a reload, so the pick has nothing to
  // divide up and must still land on an entry.
  b.named(170, "zeros", Cat({{3}, K(0.0f), entry(1, 0), entry(2, 0), entry(3, 0)}))
      .named(170, "negative", Cat({{2}, K(-1.0f), entry(1, -2), entry(2, -3)}));
  ASSERT_NE(Start(b), nullptr);
  for (int i = 0; i < 10; ++i) {
    graph_->op(0)->command(instance_, 0);
    EXPECT_FLOAT_EQ(read(0), 1.0f) << "r 0: the first entry";
    graph_->op(1)->command(instance_, 0);
    // Which entry a negative total leads to is left open; the check only demands that the value
    // belongs to one of the two.
    EXPECT_TRUE(read(1) == 1.0f || read(1) == 2.0f);
  }
}

// The script: a source (op 0, value 4, takes events, stores and four commands), a control
// (op 1) and the script (op 2).
class Script : public NodeFixture {
 protected:
  static uint32_t F(float v) { return ImageBuilder::f(v); }
  // Builds the graph around the given words, starts it, then runs the program with command 0 and
  // one render. The graph stays loaded so the caller can inspect it, so a loop over cases must
  // call Reset before the next call. Returns false when the image does not load.
  bool Run(std::vector<uint32_t> words) {
    // The second word is the program length in words, taken from the vector so that a case cannot
    // disagree with its own count.
    std::vector<uint32_t> record = {0, static_cast<uint32_t>(words.size())};
    record.insert(record.end(), words.begin(), words.end());
    ImageBuilder b("g");
    Source(b).named(0, "knob", {F(0.0f)}).named(169, "script", record);
    if (!Prepare(b)) return false;
    // Set between Prepare and Begin so the value is in place before the first control frame.
    source(0)->values[0] = 4.0f;
    Begin();
    graph_->op(2)->command(instance_, 0);
    Render();
    return true;
  }
  // Expects the script at op 2, as Run builds it; the tests that build their own graph have it at
  // op 1 and fetch the state themselves.
  const ScriptState* state() const {
    return reinterpret_cast<const ScriptState*>(graph_->op(2)->inline_record(instance_));
  }
};

TEST_F(Script, InstructionsActOnTheStackFlagsAndOtherOps) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    std::vector<float> stored;
    int events;
    std::vector<uint32_t> commands;
  };
  // Used as an operand, this is the op index of the source.
  const uint32_t src = 0;
  // Worked results: push_op gives 4 + 1 = 5. The constants give 8 - 2 = 6, x 3 = 18, / 4 = 4.5.
  // With the source at 4, the op forms give 8 + 4 = 12, - 4 = 8, x 4 = 32, / 4 = 8. In the second
  // stop case the event after the stop word must not be sent, so the count stays at 1.
  const Case cases[] = {
      {"push_const, pop_to_op", {kScriptPushConst, F(2.5f), kScriptPopToOp, src, kScriptStop},
       {2.5f}, 0, {}},
      {"push_op reads the op",
       {kScriptPushOp, src, kScriptAddConst, F(1.0f), kScriptPopToOp, src, kScriptStop},
       {5.0f}, 0, {}},
      {"constant arithmetic",
       {kScriptPushConst, F(8), kScriptSubtractConst, F(2), kScriptMulConst, F(3),
        kScriptDivConst, F(4), kScriptPopToOp, src, kScriptStop},
       {4.5f}, 0, {}},
      {"op arithmetic",
       {kScriptPushConst, F(8), kScriptAddOp, src, kScriptSubtractOp, src, kScriptMulOp, src,
        kScriptDivOp, src, kScriptPopToOp, src, kScriptStop},
       {8.0f}, 0, {}},
      {"pop discards", {kScriptPushConst, F(1), kScriptPushConst, F(2), kScriptPop,
                        kScriptPopToOp, src, kScriptStop}, {1.0f}, 0, {}},
      {"send_event", {kScriptSendEvent, src, kScriptStop}, {}, 1, {}},
      {"send_command", {kScriptSendCommand, src, 3, kScriptStop}, {}, 0, {3}},
      {"the second stop code", {kScriptSendEvent, src, kScriptStop2, kScriptSendEvent, src},
       {}, 1, {}},
      {"running off the end stops", {kScriptSendEvent, src}, {}, 1, {}},
      {"an empty program", {}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Run(c.words)) << c.what;
    EXPECT_EQ(source(0)->stored, c.stored) << c.what;
    EXPECT_EQ(source(0)->events, c.events) << c.what;
    EXPECT_EQ(source(0)->commands, c.commands) << c.what;
    EXPECT_EQ(state()->running, 0) << c.what;
    EXPECT_EQ(state()->depth, 0u) << c.what << ": stop rewinds";
    // Releases this case's graph; Run overwrites the fixture's pointers and would otherwise lose
    // it.
    Reset();
  }
}

TEST_F(Script, CompareAndConditionalJumps) {
  // push a; push b; compare; pop; pop; JUMP taken; store 9; stop; taken: store 7; stop.
  auto program = [](float a, float b, uint32_t jump) {
    // Jump operands are word indices from the start of the program: the compare is word 4, the
    // jump is words 7 and 8, and the taken branch starts at word 14. The two pops between compare
    // and jump show that the flags outlast the values they came from.
    return std::vector<uint32_t>{kScriptPushConst, F(a), kScriptPushConst, F(b), kScriptCompare,
                                 kScriptPop, kScriptPop, jump, 14, kScriptPushConst, F(9),
                                 kScriptPopToOp, 0, kScriptStop, kScriptPushConst, F(7),
                                 kScriptPopToOp, 0, kScriptStop};
  };
  struct Case {
    const char* what;
    float a, b;
    uint32_t jump;
    bool taken;
  };
  // The first value pushed is the left side, so 1 then 2 sets lt. Equality within epsilon does not
  // exclude lt, and both are tested on the same pair. A NaN sets none of the three flags, so the
  // plain eq jump falls through and the negated jumps are taken.
  const Case cases[] = {
      {"1 < 2: lt", 1, 2, kScriptJumpLt, true},
      {"1 < 2: not gt", 1, 2, kScriptJumpNotGt, true},
      {"1 < 2: no gt", 1, 2, kScriptJumpGt, false},
      {"3 > 2: gt", 3, 2, kScriptJumpGt, true},
      {"3 > 2: not lt", 3, 2, kScriptJumpNotLt, true},
      {"within epsilon: eq", 1.0f, 1.000001f, kScriptJumpEq, true},
      {"within epsilon: also lt", 1.0f, 1.000001f, kScriptJumpLt, true},
      {"apart: ne", 1, 2, kScriptJumpNe, true},
      {"NaN: not eq", kNaN, 1, kScriptJumpEq, false},
      {"NaN: ne", kNaN, 1, kScriptJumpNe, true},
      {"NaN: not lt", kNaN, 1, kScriptJumpNotLt, true},
      {"NaN: not gt", kNaN, 1, kScriptJumpNotGt, true},
      {"jump always", 1, 1, kScriptJump, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Run(program(c.a, c.b, c.jump))) << c.what;
    // 7 is stored on the taken branch and 9 on the fall-through, so exactly one store shows which
    // way the program went.
    EXPECT_EQ(source(0)->stored, std::vector<float>{c.taken ? 7.0f : 9.0f}) << c.what;
    Reset();
  }
}

TEST_F(Script, DivOpReadsItsDivisorTwiceAndUsesTheSecond) {
  // Built here rather than through Run because the sequence has to be set after the start and
  // before the program runs.
  ASSERT_TRUE(Prepare(
      ImageBuilder("g")
          .named(SourceOpcode(), "src", {0, 0, 0})
          .named(169, "script", {0, 6, kScriptPushConst, F(12), kScriptDivOp, 0, kScriptPopToOp, 0})));
  Begin();
  // Set after Begin so that the starting tick cannot use up an entry. Only the second read gives
  // 12 / 3 = 4; the first would give 12 / 99.
  source(0)->sequence = {99.0f, 3.0f};
  graph_->op(1)->command(instance_, 0);
  Render();
  EXPECT_EQ(source(0)->stored, std::vector<float>{4.0f});
  // An empty sequence proves that both values were read.
  EXPECT_TRUE(source(0)->sequence.empty());
}

TEST_F(Script, ALoopStopsAtTheStepCapWithOneReport) {
  AudioPrintCapture capture;
  // The jump goes back to word 0, so the program has no end of its own and only the cap stops it.
  ASSERT_TRUE(Run({kScriptSendEvent, 0, kScriptJump, 0}));
  EXPECT_EQ(source(0)->events, 512) << "1,024 steps: 512 events and 512 jumps";
  // Hitting the cap ends the run instead of suspending it, so the next command starts from the
  // first word with a full step count.
  EXPECT_EQ(state()->running, 0);
  graph_->op(2)->command(instance_, 0);
  Render();
  // The second run adds another 512 events but no second report.
  EXPECT_EQ(source(0)->events, 1024);
  EXPECT_EQ(capture.errors().size(), 1u) << "one report per op and instance";
}

TEST_F(Script, RestartRewindsAndRunsAgainUntilTheCap) {
  AudioPrintCapture capture;
  ASSERT_TRUE(Run({kScriptPushConst, F(1), kScriptPopToOp, 0, kScriptRestart}));
  // 341 rounds take 1,023 steps; the last step is a push whose store is not reached.
  EXPECT_EQ(source(0)->stored.size(), 341u) << "three steps a round, 1,024 steps";
  EXPECT_EQ(state()->running, 0);
  EXPECT_EQ(capture.errors().size(), 1u) << "one report per op and instance";
}

TEST_F(Script, RunTimeRefusalsTouchNothingAndReportOnce) {
  // Words the loader would refuse, written into the loaded image: an unknown word (0x1201) is
  // skipped alone, a pop at depth 0 and a zero divisor are refused.
  AudioPrintCapture capture;
  // The program loads as valid first, with 6 / 3 and a store, and is eight words long so the
  // patched version fits in the same space.
  ASSERT_TRUE(Prepare(ImageBuilder("g")
                          .named(SourceOpcode(), "src", {0, 0, 0})
                          .named(169, "script",
                                 {0, 8, kScriptPushConst, F(6), kScriptDivConst, F(3),
                                  kScriptPopToOp, 0, kScriptStop, kScriptStop})));
  Begin();
  // The program words start 12 bytes into the record, after the name, the first word and the
  // length. The cast is needed because the graph hands out its image as read-only bytes.
  auto* words = const_cast<uint8_t*>(graph_->program_start()) + graph_->op(1)->record_offset() + 12;
  store_be32(words + 4 * 2, 0x1201);          // was div_const: the 3 after it runs as a word
  store_be32(words + 4 * 3, kScriptDivConst);  // ... now div_const 0 (next word: pop_to_op)
  store_be32(words + 4 * 4, F(0.0f));
  store_be32(words + 4 * 5, kScriptPop);
  store_be32(words + 4 * 6, kScriptPop);      // depth 0: refused
  // Now runs as: push 6, skip the unknown word, refuse the division by 0, pop to depth 0, refuse
  // the second pop, stop.
  graph_->op(1)->command(instance_, 0);
  Render();
  // The patch overwrote the only store instruction, so a value here would mean the words were read
  // out of step.
  EXPECT_TRUE(source(0)->stored.empty());
  // Several words are refused in this one run, but the op and instance report only once.
  EXPECT_EQ(capture.errors().size(), 1u);
  const auto* s = reinterpret_cast<const ScriptState*>(graph_->op(1)->inline_record(instance_));
  EXPECT_EQ(s->running, 0);
  // The pop lowered the depth without clearing the slot, so the value can still be read there.
  EXPECT_FLOAT_EQ(s->stack[0], 6.0f) << "the zero division left the value";
}

TEST_F(Script, TheLoaderRefusesProgramsThatCannotRunSafely) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    const char* rule;
  };
  std::vector<uint32_t> seventeen;
  // One push more than the 16 places of the stack; the operand 0 is just the constant 0.
  for (int i = 0; i < 17; ++i) seventeen.insert(seventeen.end(), {kScriptPushConst, 0});
  // Each program breaks one rule. In the path case the jump at word 0 reaches the stop at word 4
  // with depth 0, while falling through pushes a constant and arrives with depth 1. The op indices
  // refer to the graph built in the loop: source 0, knob 1, sum 2, draw 3 and the script itself 4,
  // so index 9 is past the count.
  const Case cases[] = {
      {"a word outside the table", {0x1201}, "outside the instruction table"},
      {"a jump past the end", {kScriptJump, 5}, "jump past the end"},
      {"a missing operand", {kScriptPushConst}, "operand past the end"},
      {"a pop with nothing pushed", {kScriptPop}, "stack below 0"},
      {"17 pushes", seventeen, "stack over 16"},
      {"a depth that depends on the path",
       {kScriptJumpEq, 4, kScriptPushConst, 0, kScriptStop}, "depends on the path"},
      {"an event to a control", {kScriptSendEvent, 1}, "without events"},
      {"a store to a sum", {kScriptPushConst, 0, kScriptPopToOp, 2}, "without set value"},
      {"a command code past the random op's three", {kScriptSendCommand, 3, 3},
       "command code past"},
      {"an op index past the count", {kScriptPushOp, 9, kScriptPop}, "past the op count"},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> record = {0, static_cast<uint32_t>(c.words.size())};
    record.insert(record.end(), c.words.begin(), c.words.end());
    AudioPrintCapture capture;
    // The extra ops give the programs targets that lack something: the knob takes no events, the
    // sum has no set value, and the draw knows only codes 0 to 2.
    Graph* graph = Load(ImageBuilder("g")
                            .named(SourceOpcode(), "src", {0, 0, 0})
                            .named(0, "knob", {0})
                            .named(32, "sum", {2, kNoIndex, 0, 0, kNoIndex, 0, 0})
                            .named(29, "draw", {kNoIndex, 0, 0, kNoIndex, 0, 0})
                            .named(169, "script", record)
                            .bytes(),
                        1);
    EXPECT_EQ(graph, nullptr) << c.what;
    std::string all;
    for (const std::string& e : capture.errors()) all += e;
    EXPECT_NE(all.find(c.rule), std::string::npos) << c.what << ": " << all;
    // The script is the fifth record, so the report must name record 4 and not the op the program
    // refers to.
    EXPECT_NE(all.find("record 4"), std::string::npos) << c.what << ": " << all;
  }
}

}  // namespace
}  // namespace title
