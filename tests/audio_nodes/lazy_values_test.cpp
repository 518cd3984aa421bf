// Lazy values: curves, tables, rolloff, the folded ramp, power and fraction, combiners, the lazy
// functions and the slope, each at the positions and edges that decide its result.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/nodes/node_constants.h"
#include "audio/nodes/node_math.h"
#include "tests/audio_nodes/node_fixture.h"

namespace title {
namespace {

using prismora::test::AudioPrintCapture;
using prismora::test::ImageBuilder;
using prismora::test::NodeFixture;

using prismora::test::kNaN;

// Feeds scalar sources into ops that compute their value when it is read, and checks the results
// at edges, ties and special values. A test describes its graph, starts it, sets source values,
// calls Render to move to the next tick, and then reads; At does these last three steps for source
// 0. Within a tick a second read returns the cached result, so a new source value needs a Render
// before it counts. Some tests also compare the sources' read counts or the pow call count, which
// show whether work was skipped. Ops are read by the order in which they were added, with the
// source as op 0.
class LazyValues : public NodeFixture {
 protected:
  // Sets the source's value 0, moves to the next tick and reads op `index`.
  float At(float x, uint32_t index = 1, uint32_t output = 0) {
    source(0)->values[0] = x;
    Render();
    return read(index, output);
  }
};

// One curve point in four words. The third is the op that drives the value, and kNoIndex keeps the
// constant given here; a driven point is written out by hand where it is needed.
std::vector<uint32_t> Point(float key, float value) {
  return {ImageBuilder::f(key), ImageBuilder::f(value), kNoIndex, 0};
}

TEST_F(LazyValues, CurvePositionsAndShapes) {
  ImageBuilder b("g");
  Source(b)
      .named(19, "line", NodeFixture::Cat({{0, 0}, K(1.0f), {3}, Point(0, 10), Point(1, 20),
                                           Point(3, 0)}))
      .named(19, "bent", NodeFixture::Cat({{0, 0}, K(2.0f), {2}, Point(0, 0), Point(1, 1)}));
  ASSERT_NE(Start(b), nullptr);
  struct Case {
    const char* what;
    float x;
    float line;
    float bent;
  };
  const Case cases[] = {
      {"below the first key", -5.0f, 10.0f, 0.0f},
      {"on the first key", 0.0f, 10.0f, 0.0f},
      {"a quarter in: straight, or the power weights (0.75^2 x 0 + 0.25^2 x 1)", 0.25f, 12.5f,
       0.0625f},
      {"on an inner key", 1.0f, 20.0f, 1.0f},
      {"between the last two", 2.0f, 10.0f, 1.0f},
      {"on the last key", 3.0f, 0.0f, 1.0f},
      {"past the last key", 9.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    source(0)->values[0] = c.x;
    Render();
    // The count is taken before the read because the curve is evaluated inside read, not inside
    // Render.
    const uint32_t pow_calls = g_node_pow_calls.load();
    EXPECT_FLOAT_EQ(read(1), c.line) << c.what;
    EXPECT_EQ(g_node_pow_calls.load(), pow_calls) << c.what << ": a straight line takes no pow";
    EXPECT_FLOAT_EQ(read(2), c.bent) << c.what;
  }
  // At 0.5 both weights are 0.5 squared, so neither end can be skipped. The render is needed too:
  // without a new tick, read would return the cached value and the pow count would not move.
  source(0)->values[0] = 0.5f;
  Render();
  const uint32_t pow_calls = g_node_pow_calls.load();
  read(2);
  EXPECT_EQ(g_node_pow_calls.load() - pow_calls, 2u) << "a bent segment weighs both ends";
}

TEST_F(LazyValues, ACurveSkipsUnchangedInputsUnlessAPointIsDriven) {
  ImageBuilder b("g");
  Source(b)
      .named(SourceOpcode(), "drive", {0, 0, 0})
      .named(19, "fixed", NodeFixture::Cat({{0, 0}, K(1.0f), {2}, Point(0, 0), Point(1, 1)}))
      .named(19, "driven",
             NodeFixture::Cat({{0, 0}, K(1.0f), {2}, Point(0, 0), {ImageBuilder::f(1.0f), 0, 1, 0}}));
  ASSERT_NE(Start(b), nullptr);
  source(0)->values[0] = 0.5f;
  source(1)->values[0] = 4.0f;
  Render();
  // x stays at 0.5, halfway between key 0 with value 0 and key 1. The driven end value of 4
  // therefore gives 2, and after it moves to 8 gives 4.
  EXPECT_FLOAT_EQ(read(2), 0.5f);
  EXPECT_FLOAT_EQ(read(3), 2.0f);
  source(1)->values[0] = 8.0f;
  Render();
  EXPECT_FLOAT_EQ(read(3), 4.0f) << "a driven point re-evaluates with x unchanged";
  // Taken after the first read of this tick, so a further read of the source would show up as a
  // higher count.
  const int reads = source(1)->reads;
  EXPECT_FLOAT_EQ(read(3), 4.0f);
  EXPECT_EQ(source(1)->reads, reads) << "the second read in the tick is cached";
}

TEST_F(LazyValues, TablePositionsAndItsStartOffset) {
  ImageBuilder b("g");
  Source(b)
      .named(SourceOpcode(), "start", {0, 0, 0})
      .named(49, "t", NodeFixture::Cat({{0, 0}, From(1), {3}, K(10.0f), K(20.0f), K(40.0f)}));
  ASSERT_NE(Start(b), nullptr);
  struct Case {
    const char* what;
    float x;
    float start;
    float expected;
  };
  // The position is x minus the start offset, held between 0 and n - 1 = 2. In the last row 8 -
  // 6.5 = 1.5, halfway between 20 and 40.
  const Case cases[] = {
      {"below the table", -0.5f, 0.0f, 10.0f},
      {"on entry 1", 1.0f, 0.0f, 20.0f},
      {"halfway: the mean", 1.5f, 0.0f, 30.0f},
      {"at n - 1", 2.0f, 0.0f, 40.0f},
      {"past the end", 7.0f, 0.0f, 40.0f},
      {"the start offset moves the position", 8.0f, 6.5f, 30.0f},
  };
  for (const Case& c : cases) {
    source(0)->values[0] = c.x;
    source(1)->values[0] = c.start;
    Render();
    EXPECT_FLOAT_EQ(read(2), c.expected) << c.what;
  }
}

// The unchanged-input shortcut looks at x and the table values only; a driven start offset also
// keeps it from being taken, or the lookup would stay at the old position after the offset moved.
TEST_F(LazyValues, ATableFollowsADrivenStartOffsetWhileItsInputStandsStill) {
  ImageBuilder b("g");
  Source(b)
      .named(SourceOpcode(), "start", {0, 0, 0})
      .named(49, "driven", NodeFixture::Cat({{0, 0}, From(1), {3}, K(10.0f), K(20.0f), K(40.0f)}))
      .named(49, "fixed", NodeFixture::Cat({{0, 0}, K(6.5f), {3}, K(10.0f), K(20.0f), K(40.0f)}));
  ASSERT_NE(Start(b), nullptr);
  // A shortcut blind to the offset would return 40 in every row after the first.
  struct Case {
    const char* what;
    float start;
    float driven;
  };
  // With x fixed at 7 the positions are 7 (held at the last entry, 40), then 0.5 (the mean of 10
  // and 20), then 1 (the entry 20).
  const Case cases[] = {
      {"first evaluation", 0.0f, 40.0f},
      {"the offset moves: the new position", 6.5f, 15.0f},
      {"the offset moves again", 6.0f, 20.0f},
      {"nothing moves: the same result", 6.0f, 20.0f},
  };
  source(0)->values[0] = 7.0f;  // x never changes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source(1)->values[0] = c.start;
    Render();
    // Sampled after Render and before the first read, so the difference counts only what this
    // table's lookup reads from the offset.
    const int reads = source(1)->reads;
    EXPECT_FLOAT_EQ(read(2), c.driven);
    EXPECT_EQ(source(1)->reads, reads + 1) << "the driven offset is read every tick";
    EXPECT_FLOAT_EQ(read(2), c.driven);
    EXPECT_EQ(source(1)->reads, reads + 1) << "once per tick: the second read is cached";
    EXPECT_FLOAT_EQ(read(3), 15.0f) << "a constant offset";
  }
}

TEST_F(LazyValues, RolloffReferenceFadeCeilingAndFloor) {
  // p1 rolloff 1, p2 ceiling, p3 scale 0.8, p4 reference 2, p5 maximum 10 (or none).
  ImageBuilder b("g");
  Source(b)
      .named(22, "fade", NodeFixture::Cat({{0, 0}, K(1.0f), K(5.0f), K(0.8f), K(2.0f), K(10.0f)}))
      .named(22, "plain",
             NodeFixture::Cat({{0, 0}, K(3.0f), K(5.0f), K(0.8f), K(2.0f), K(nodes::kUnset)}))
      .named(22, "capped", NodeFixture::Cat({{0, 0}, K(1.0f), K(0.1f), K(0.8f), K(2.0f), K(10.0f)}));
  ASSERT_NE(Start(b), nullptr);
  struct Case {
    const char* what;
    float x;
    float fade, plain, capped;
  };
  // The gain is p3 / r with r = 1 + rolloff x d / reference, where d is the distance beyond the
  // reference. At x = 6, d is 4 and r is 3, so the fade column is 0.8 / 3 less 0.5 / 5 = 0.167,
  // which the ceiling of 0.1 cuts in the capped column. Inside the reference d is held at 0; for x
  // = 0.5 and rolloff 3, r would otherwise be -1.25 and the gain negative.
  const Case cases[] = {
      {"at the reference: p3", 2.0f, 0.8f, 0.8f, 0.1f},
      {"inside the reference counts as the reference (rolloff 3 stays finite)", 0.5f, 0.8f,
       0.8f, 0.1f},
      // d 4, i 0.5: r = 3 (rolloff 1) or 7 (rolloff 3); u 0.5, rmax 5.
      {"in the fade: g - u / rmax, the ceiling still applies", 6.0f, 0.8f / 3.0f - 0.1f,
       0.8f / 7.0f, 0.1f},
      {"past the maximum: 0 (no maximum: the curve)", 11.0f, 0.0f, 0.8f / 14.5f, 0.0f},
  };
  for (const Case& c : cases) {
    source(0)->values[0] = c.x;
    Render();
    EXPECT_NEAR(read(1), c.fade, 1e-6f) << c.what;
    // A maximum of kUnset turns off both the fade and the cut to 0, so at x = 11 the plain curve
    // still gives 0.8 / (1 + 3 x 9 x 0.5).
    EXPECT_NEAR(read(2), c.plain, 1e-6f) << c.what;
    EXPECT_NEAR(read(3), c.capped, 1e-6f) << c.what;
  }
}

TEST_F(LazyValues, FoldedRampWrapsFoldsAndShapes) {
  // lo 0.2 -> a 1, hi 0.8 -> b 0; exponent e.
  auto ramp = [](float lo, float hi, float e) {
    return NodeFixture::Cat({{0, 0}, K(lo), K(0), K(1.0f), K(hi), K(0), K(0.0f), K(e)});
  };
  ImageBuilder b("g");
  Source(b)
      .named(23, "line", ramp(0.2f, 0.8f, 1.0f))
      .named(23, "zero_e", ramp(0.2f, 0.8f, 0.0f))
      .named(23, "square", ramp(0.2f, 0.8f, 2.0f))
      .named(23, "inverted", ramp(0.8f, 0.2f, 1.0f));
  ASSERT_NE(Start(b), nullptr);
  struct Case {
    const char* what;
    float x;
    float folded, line, square;
  };
  // x is first wrapped by steps of 2 into -1 to 1, then its sign is dropped. For 3.6 that gives
  // -0.4 and 0.4, so r = (0.4 - 0.8) / (0.2 - 0.8) = 2 / 3, and the exponent 2 makes it 4 / 9.
  const Case cases[] = {
      {"on lo: a", 0.2f, 0.2f, 1.0f, 1.0f},
      {"on hi: b", 0.8f, 0.8f, 0.0f, 0.0f},
      {"between: r = (w - hi)/(lo - hi)", 0.5f, 0.5f, 0.5f, 0.25f},
      {"negative folds to positive", -0.5f, 0.5f, 0.5f, 0.25f},
      {"1.5 wraps to -0.5, folds to 0.5", 1.5f, 0.5f, 0.5f, 0.25f},
      {"-1.5 wraps to 0.5", -1.5f, 0.5f, 0.5f, 0.25f},
      {"3.6 wraps to -0.4, folds to 0.4", 3.6f, 0.4f, 2.0f / 3.0f, 4.0f / 9.0f},
      {"kUnit itself is not wrapped", 1.0f, 1.0f, 0.0f, 0.0f},
      {"past hi: b", 0.9f, 0.9f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    source(0)->values[0] = c.x;
    Render();
    EXPECT_NEAR(read(1), c.line, 1e-6f) << c.what;
    // Taken literally, an exponent of 0 would turn r into 1 over the whole ramp, so it is treated
    // as 1.
    EXPECT_NEAR(read(2), c.line, 1e-6f) << c.what << " (exponent 0 means a straight line)";
    EXPECT_NEAR(read(3), c.square, 1e-6f) << c.what;
    // With lo above hi there is no slope to divide by, only a step at lo. The comparison includes
    // lo itself: 0.8 still gives a.
    EXPECT_FLOAT_EQ(read(4), c.folded <= 0.8f ? 1.0f : 0.0f)
        << c.what << " (lo >= hi: a up to lo, else b)";
  }
}

TEST_F(LazyValues, PowerRecomputesOnXOrADrivenExponentAndFractionKeepsTheSign) {
  ImageBuilder b("g");
  Source(b)
      .named(SourceOpcode(), "y", {0, 0, 0})
      .named(35, "fixed", NodeFixture::Cat({{0, 0}, K(2.0f)}))
      .named(35, "driven", NodeFixture::Cat({{0, 0}, From(1)}))
      .named(38, "frac", {0, 0});
  ASSERT_NE(Start(b), nullptr);
  source(1)->values[0] = 3.0f;
  EXPECT_FLOAT_EQ(At(2.0f, 2), 4.0f);
  EXPECT_FLOAT_EQ(read(3), 8.0f);
  source(1)->values[0] = 1.0f;
  // x is 2 again, so only the change of the exponent from 3 to 1 can bring the result from 8 to 2.
  EXPECT_FLOAT_EQ(At(2.0f, 3), 2.0f) << "a driven exponent changes the result alone";
  struct Case {
    float x, fraction;
  };
  // The fraction is what truncation towards zero leaves: -2.75 gives -0.75, where rounding down
  // would give 0.25.
  for (const Case& c : {Case{2.75f, 0.75f}, Case{-2.75f, -0.75f}, Case{3.0f, 0.0f}}) {
    EXPECT_FLOAT_EQ(At(c.x, 4), c.fraction) << c.x;
  }
  // A float comparison treats -0 and +0 as equal, so the sign of a zero fraction is checked on its
  // own.
  EXPECT_FALSE(std::signbit(At(3.0f, 4)));
}

TEST_F(LazyValues, CombinersKeepTheEarlierTieTakeNaNAndSurviveACycle) {
  // Inputs: the source's outputs 0 and 1.
  auto two = NodeFixture::Cat({{2}, From(0, 0), From(0, 1)});
  ImageBuilder b("g");
  Source(b)
      .named(31, "product", two)
      .named(32, "sum", two)
      .named(37, "min", two)
      .named(36, "max", two)
      .named(32, "loop", NodeFixture::Cat({{2}, K(1.0f), From(5)}));  // reads itself
  ASSERT_NE(Start(b), nullptr);
  struct Case {
    const char* what;
    float a, b;
    float product, sum, min, max;
  };
  // In the last row min and max both return -0 because a tie keeps the first input. The sum is +0,
  // as -0 + 0 is in IEEE arithmetic, while the product keeps the minus sign.
  const Case cases[] = {
      {"ordered", 2.0f, 3.0f, 6.0f, 5.0f, 2.0f, 3.0f},
      {"ties", 2.0f, 2.0f, 4.0f, 4.0f, 2.0f, 2.0f},
      {"zeros of both signs: the earlier", -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, -0.0f},
  };
  for (const Case& c : cases) {
    source(0)->values[0] = c.a;
    source(0)->values[1] = c.b;
    Render();
    EXPECT_FLOAT_EQ(read(1), c.product) << c.what;
    EXPECT_FLOAT_EQ(read(2), c.sum) << c.what;
    // Only the sign bit can tell which of two equal zeros was kept; the value comparison that
    // follows would accept either.
    EXPECT_EQ(std::signbit(read(3)), std::signbit(c.min)) << c.what;
    EXPECT_FLOAT_EQ(read(3), c.min) << c.what;
    EXPECT_EQ(std::signbit(read(4)), std::signbit(c.max)) << c.what;
  }
  source(0)->values[0] = kNaN;
  source(0)->values[1] = 5.0f;
  Render();
  // NaN comes first and 5 second, so a combiner that replaced its value only on a true comparison
  // would hold on to the NaN.
  EXPECT_FLOAT_EQ(read(3), 5.0f) << "an unordered pair takes the new input";
  EXPECT_FLOAT_EQ(read(4), 5.0f);
  // The cycle: the first read returns 1 + the old result (kLowerBound), never recursing.
  EXPECT_FLOAT_EQ(read(5), 1.0f + nodes::kLowerBound);
  Render();
  // The op adds 1 to its own previous result, so it grows by 1 a tick. The earlier renders did not
  // advance it, because it had not been read until now.
  EXPECT_FLOAT_EQ(read(5), 1.0f);
}

TEST_F(LazyValues, QuantizeSineAndReciprocal) {
  auto quantize = [](float step, float offset) {
    return NodeFixture::Cat({{0, 0}, K(step), K(offset)});
  };
  ImageBuilder b("g");
  Source(b)
      .named(39, "unit", quantize(1.0f, 7.0f))
      .named(39, "step", quantize(0.25f, 0.0f))
      .named(39, "offset", quantize(0.5f, 0.1f))
      .named(39, "zero", quantize(0.0f, 0.0f))
      .named(41, "sine", {0, 0})
      .named(45, "inverse", {0, 0});
  ASSERT_NE(Start(b), nullptr);
  struct Case {
    float x;
    float unit, step, offset;
  };
  // The rounding half is added before the division: (x + 0.5) / step, truncated.
  const Case cases[] = {
      {1.3f, 1.0f, 1.75f, 1.6f},
      {1.7f, 2.0f, 2.0f, 2.1f},
      {-0.3f, 0.0f, 0.0f, 0.1f},
  };
  for (const Case& c : cases) {
    source(0)->values[0] = c.x;
    Render();
    EXPECT_FLOAT_EQ(read(1), c.unit) << c.x << " (the offset is ignored at step 1)";
    EXPECT_FLOAT_EQ(read(2), c.step) << c.x;
    EXPECT_NEAR(read(3), c.offset, 1e-6f) << c.x;
    EXPECT_FLOAT_EQ(read(4), 0.0f) << c.x << " (step 0 saturates, times 0)";
  }
  // The input is in half turns, so -6 to 6 covers three full periods on either side of 0 and
  // passes through the whole numbers, where the sine should be zero. The reference uses the same
  // rounded x in double precision, which leaves only the op's own error.
  for (int i = -120; i <= 120; ++i) {
    const float x = 0.05f * static_cast<float>(i);
    source(0)->values[0] = x;
    Render();
    EXPECT_NEAR(read(5), std::sin(3.14159265358979323846 * x), 1e-6) << x;
  }
  struct Inverse {
    float x, expected;
  };
  // A zero of either sign gives kUnset instead of an infinity, so the sign of the zero has no
  // effect on the result.
  for (const Inverse& c : {Inverse{4.0f, 0.25f}, Inverse{0.0f, nodes::kUnset},
                           Inverse{-0.0f, nodes::kUnset}, Inverse{-2.0f, -0.5f}}) {
    source(0)->values[0] = c.x;
    Render();
    EXPECT_FLOAT_EQ(read(6), c.expected) << c.x;
  }
}

TEST_F(LazyValues, SlopeIsZeroFromTheSecondPeriodOfAConstantSource) {
  ImageBuilder b("g");
  Source(b).named(172, "slope", {0, 0});
  ASSERT_NE(Prepare(b), nullptr);
  // Set between Prepare and Begin, so the first period already sees 3.
  source(0)->values[0] = 3.0f;
  Begin();
  EXPECT_FLOAT_EQ(read(1), 3.0f) << "the first period measures against 0";
  Render();
  EXPECT_FLOAT_EQ(read(1), 0.0f);
  source(0)->values[0] = 4.5f;
  Render();
  // The slope is the difference from the previous period, not divided by any time: 4.5 - 3 = 1.5.
  EXPECT_FLOAT_EQ(read(1), 1.5f);
}

}  // namespace
}  // namespace title
