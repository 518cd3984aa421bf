// Time and events: the spring, the smoother, the trigger, slew and hold, the accumulator, the
// probe and sample-and-hold, each over a scripted run of control frames.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/base/audio_diag.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "tests/audio_nodes/node_fixture.h"

namespace title {
namespace {

using prismora::test::AudioPrintCapture;
using prismora::test::ImageBuilder;
using prismora::test::NodeFixture;

// Builds small node graphs, drives their inputs from a scripted source node and compares outputs
// and event counts with values worked out by hand or by a double-precision reference. A test adds
// nodes to an ImageBuilder, calls Prepare and Begin or Start, then alternates writes to source
// values, Render and read. Nodes are addressed by the order they were added, so inserting one
// shifts the later indices. State carries over from tick to tick, which makes the order of steps
// and table rows part of each test.
class TimeEvents : public NodeFixture {};

TEST_F(TimeEvents, ASpringWithoutDampingTimeNeverMovesAndItsStiffnessIsBounded) {
  ImageBuilder b("g");
  // The source is node 0, so "stuck" is read as node 1 and "slack" as node 3.
  Source(b)
      .named(30, "stuck", Cat({{0, 0}, K(100.0f), K(0.0f)}))
      .named(30, "stiff", Cat({{0, 0}, K(1e9f), K(1e30f)}))
      .named(30, "slack", Cat({{0, 0}, K(-5.0f), K(1e30f)}));
  ASSERT_NE(Prepare(b), nullptr);
  source(0)->values[0] = 1.0f;
  Begin();
  Render(5);
  EXPECT_FLOAT_EQ(read(1, 0), 0.0f);
  EXPECT_FLOAT_EQ(read(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(read(3, 0), 0.0f) << "a negative stiffness is no stiffness";
  AudioPrintCapture capture;
  EXPECT_FLOAT_EQ(read(1, 2), 0.0f);
}

TEST_F(TimeEvents, TheSpringAtTheCeilingReachesItsTargetInOnePeriod) {
  ImageBuilder b("g");
  Source(b).named(30, "stiff", Cat({{0, 0}, K(1e9f), K(1e30f)}));
  ASSERT_NE(Prepare(b), nullptr);
  source(0)->values[0] = 2.0f;
  Begin();
  // Read straight after Begin with no Render, so the first tick alone must bring both outputs to
  // the target of 2.
  EXPECT_NEAR(read(1, 0), 2.0f, 1e-6f);
  EXPECT_NEAR(read(1, 1), 2.0f, 1e-6f);
}

TEST_F(TimeEvents, TheSmootherFollowsADoubleOnePoleAndRecomputesOnACutoffChange) {
  ImageBuilder b("g");
  // The cutoff is a second source at index 1, which From(1) wires into the smoother at index 2;
  // writing source(1) therefore changes the cutoff while the graph runs.
  Source(b, "x").named(SourceOpcode(), "cutoff", {0, 0, 0}).named(24, "smooth", Cat({{0, 0}, From(1)}));
  ASSERT_NE(Prepare(b), nullptr);
  source(1)->values[0] = 50.0f;
  source(0)->values[0] = 1.0f;
  // The reference: the same first-order recursion in double precision.
  double g = 0;
  double fb = 0;
  // With a = (w - 1) / (w + 1), g comes to w / (w + 1) and fb to (1 - w) / (1 + w), so the steady
  // gain 2g / (1 - fb) is 1. At 50 Hz w is about 0.697, g 0.411 and fb 0.178: a step to 1 gives
  // 0.411 on the first frame and 0.895 on the second.
  auto coefficients = [&](double f) {
    const double period = 256.0 / 48000.0;
    const double w = std::atan(3.14159265358979323846 * period * f);
    const double a = (w - 1) / (w + 1);
    fb = -a;
    g = 0.5 * (a + 1);
  };
  coefficients(50.0);
  double last_x = 0;
  double y = 0;
  Begin();
  for (int frame = 0; frame < 200; ++frame) {
    // The new cutoff is written before frame 100's Render, so both the node and the reference use
    // it from that frame on. The history in y and last_x is kept across the change.
    if (frame == 100) {
      source(1)->values[0] = 5.0f;
      coefficients(5.0);
    }
    // Frame 0 is the tick that Begin opened; rendering here as well would put the node one step
    // ahead of the reference.
    if (frame > 0) Render();
    const double x = frame < 150 ? 1.0 : -0.5;
    // The drop is written after frame 149's Render but before its read. The reference still takes
    // 1.0 for frame 149, so the new input must count only from frame 150.
    if (frame == 149) source(0)->values[0] = -0.5f;
    y = (last_x + (frame == 0 ? 1.0 : x == -0.5 && frame == 150 ? -0.5 : x)) * g + fb * y;
    last_x = frame == 0 ? 1.0 : x;
    ASSERT_NEAR(read(2), y, 1e-5) << "frame " << frame;
  }
}

TEST_F(TimeEvents, TheTriggerFiresOnStrictCrossingsAlternatelyWithAMirroredNegativeWidth) {
  // Threshold 1, width 0.25 (or -0.25): the band is [0.75, 1.25]. Low output 10, high 20.
  auto trigger = [](float width, uint32_t rising, uint32_t falling) {
    return NodeFixture::Cat(
        {{0, 0}, K(1.0f), K(width), K(10.0f), K(20.0f), {rising, falling}});
  };
  // The last two numbers of each trigger are the nodes it fires at: "gate" drives counters 1 and
  // 2, "mirrored" drives 5 and 6, which are added after it.
  ImageBuilder b("g");
  Source(b)
      .named(3, "rising")
      .named(3, "falling")
      .named(48, "gate", trigger(0.25f, 1, 2))
      .named(48, "mirrored", trigger(-0.25f, 5, 6))
      .named(3, "m_rising")
      .named(3, "m_falling");
  ASSERT_NE(Start(b), nullptr);
  auto* rising = static_cast<EventCounterOp*>(graph_->op(1));
  auto* falling = static_cast<EventCounterOp*>(graph_->op(2));
  struct Step {
    const char* what;
    float x;
    // Running totals since the start, not the events of one step.
    uint32_t rises, falls;
    float output;
  };
  const Step steps[] = {
      {"inside the band", 1.0f, 0, 0, 10.0f},
      {"on the top edge: no fire", 1.25f, 0, 0, 10.0f},
      {"just above", 1.26f, 1, 0, 20.0f},
      {"above again: no second rise", 2.0f, 1, 0, 20.0f},
      {"back inside the band", 0.8f, 1, 0, 20.0f},
      {"on the bottom edge: no fire", 0.75f, 1, 0, 20.0f},
      {"below", 0.5f, 1, 1, 10.0f},
      {"below again", 0.0f, 1, 1, 10.0f},
      {"above", 3.0f, 2, 1, 20.0f},
  };
  for (const Step& s : steps) {
    source(0)->values[0] = s.x;
    Render();
    EXPECT_EQ(rising->read(instance_, false), s.rises) << s.what;
    EXPECT_EQ(falling->read(instance_, false), s.falls) << s.what;
    EXPECT_FLOAT_EQ(read(3), s.output) << s.what;
    // 99 lies far above the band, so a trigger evaluated again in this tick would switch to 20 and
    // count another rise; in the rows that expect 10 the output check would show it.
    source(0)->values[0] = 99.0f;
    EXPECT_FLOAT_EQ(read(3), s.output) << s.what << ": a second read in the tick repeats";
    EXPECT_FLOAT_EQ(read(4), s.output) << s.what << " (negative width mirrored)";
    EXPECT_EQ(static_cast<EventCounterOp*>(graph_->op(5))->read(instance_, false), s.rises);
  }
}

TEST_F(TimeEvents, SlewRisesToTheTopHoldsThenFallsToTheBottom) {
  // Rise and fall times of 1.5 periods (2/3 of the distance per period), a hold of 3 periods.
  const float period = nodes::kSecondsPerTick;
  ImageBuilder b("g");
  Source(b)
      .named(3, "top")
      .named(3, "hold_over")
      .named(3, "bottom")
      .named(46, "slew", Cat({{0, 0}, K(1.5f * period), K(3 * period), K(1.5f * period), {1, 2, 3}}));
  ASSERT_NE(Start(b), nullptr);
  auto count = [&](uint32_t i) { return static_cast<EventCounterOp*>(graph_->op(i))->read(instance_, false); };
  struct Step {
    const char* what;
    float target;
    float output;
    uint32_t top, hold_over, bottom;
  };
  // A tick moves the output by 1 / 1.5 = 2/3 and the target limits it: 0, 2/3, 1 going up and 1,
  // 1/3, 0 coming down. The hold covers the three ticks after the target drops, and its event
  // comes on the third, one tick before the output first moves. The counts are running totals.
  const Step steps[] = {
      {"rising", 1.0f, 2.0f / 3.0f, 0, 0, 0},
      {"reaches the top", 1.0f, 1.0f, 1, 0, 0},
      {"stays: no second top", 1.0f, 1.0f, 1, 0, 0},
      {"target drops: holding", 0.0f, 1.0f, 1, 0, 0},
      {"holding", 0.0f, 1.0f, 1, 0, 0},
      {"the hold runs out", 0.0f, 1.0f, 1, 1, 0},
      {"falling", 0.0f, 1.0f / 3.0f, 1, 1, 0},
      {"lands on the bottom", 0.0f, 0.0f, 1, 1, 1},
      {"stays: no second bottom", 0.0f, 0.0f, 1, 1, 1},
  };
  for (const Step& s : steps) {
    source(0)->values[0] = s.target;
    Render();
    EXPECT_NEAR(read(4), s.output, 1e-5f) << s.what;
    EXPECT_EQ(count(1), s.top) << s.what;
    EXPECT_EQ(count(2), s.hold_over) << s.what;
    EXPECT_EQ(count(3), s.bottom) << s.what;
  }
}

TEST_F(TimeEvents, TheAccumulatorFiresOncePerArming) {
  // Start 0, rate 1 per second, trigger after 2 periods' worth.
  const float period = nodes::kSecondsPerTick;
  ImageBuilder b("g");
  Source(b)
      .named(3, "fired")
      .named(174, "acc", Cat({K(0.0f), K(1.0f), K(2 * period - 1e-7f), {1}}))
      .named(174, "quiet", Cat({K(5.0f), K(1.0f), K(0.0f), {kNoIndex}}));
  ASSERT_NE(Start(b), nullptr);
  auto* fired = static_cast<EventCounterOp*>(graph_->op(1));
  AudioOp* acc = graph_->op(2);
  Render(3);
  EXPECT_FLOAT_EQ(read(2, 0), 0.0f) << "stopped: the level stays";
  EXPECT_FLOAT_EQ(read(2, 1), 0.0f);
  // Command 0 sets the accumulator running, which output 1 reports as 1 at once, without a Render.
  acc->command(instance_, 0);
  EXPECT_FLOAT_EQ(read(2, 1), 1.0f);
  Render();
  EXPECT_EQ(fired->read(instance_, false), 0u);
  Render();
  EXPECT_EQ(fired->read(instance_, false), 1u);
  Render(3);
  EXPECT_EQ(fired->read(instance_, false), 1u) << "disarmed after firing";
  // Two ticks up to the event and three after it make five periods.
  EXPECT_NEAR(read(2, 0), 5 * period, 1e-6f) << "the level keeps moving";
  acc->command(instance_, 1);
  Render();
  EXPECT_NEAR(read(2, 0), 5 * period, 1e-6f) << "stop keeps the level";
  acc->command(instance_, 3);  // level 0, armed
  acc->command(instance_, 0);
  Render(2);
  EXPECT_EQ(fired->read(instance_, false), 2u) << "re-armed by the reset";
  acc->command(instance_, 2);  // the start level again, armed
  // The level is back at its start value before any further Render.
  EXPECT_FLOAT_EQ(read(2, 0), 0.0f);
  AudioPrintCapture capture;
  acc->command(instance_, 4);
  EXPECT_EQ(capture.null_errors(), 1);
  // Without a target the trigger is never read and the op stays armed.
  graph_->op(3)->command(instance_, 0);
  // "quiet" starts at 5, already past its threshold of 0, and has no target to fire at; its level
  // must still climb.
  Render();
  EXPECT_GT(read(3, 0), 5.0f);
}

TEST_F(TimeEvents, TheProbeForwardsEveryReadAndTracesIt) {
  // Static because the hook is a plain function pointer and its lambda can't capture a local. The
  // vector outlives the test body, hence the clear before use.
  static std::vector<double> traced;
  traced.clear();
  g_audio_trace_hook.store(
      [](const char*, const char*, double v, const char*) { traced.push_back(v); });
  ImageBuilder b("g");
  Source(b).named(175, "look", {0, 0, 1});
  ASSERT_NE(Start(b), nullptr);
  source(0)->values[1] = 4.0f;
  EXPECT_FLOAT_EQ(read(1), 4.0f);
  source(0)->values[1] = 6.0f;
  EXPECT_FLOAT_EQ(read(1), 6.0f) << "nothing is cached within the tick";
  EXPECT_EQ(traced, (std::vector<double>{4.0, 6.0}));
  // The hook is global, so it is taken out again to keep later tests from writing into this
  // vector.
  g_audio_trace_hook.store(nullptr);
}

TEST_F(TimeEvents, SampleAndHoldReadsOnlyOnItsCommand) {
  ImageBuilder b("g");
  Source(b).named(177, "held", {0, 0});
  ASSERT_NE(Start(b), nullptr);
  source(0)->values[0] = 2.0f;
  Render();
  EXPECT_FLOAT_EQ(read(1), 0.0f);
  // Taken as a baseline, so only the reads caused by the two commands are counted.
  const int reads = source(0)->reads;
  graph_->op(1)->command(instance_, 0);
  // A second command in the same tick must read the input again, giving two reads rather than one
  // shared value.
  graph_->op(1)->command(instance_, 0);
  EXPECT_EQ(source(0)->reads - reads, 2);
  // Without a new command the changed input must not get through: the output stays at the 2
  // sampled earlier, even after a Render.
  source(0)->values[0] = 3.0f;
  Render();
  EXPECT_FLOAT_EQ(read(1), 2.0f);
}

}  // namespace
}  // namespace title
