// The gain, stereo and map classes: the matrices they hand their state for given inputs, and
// which inputs their caches keep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/audio/support/channel_fixture.h"
#include "tests/audio/support/scripted_source_op.h"

namespace prismora::test {
namespace {

using title::channels::Crossfade2x1State;
using title::channels::DualPan2x2State;
using title::channels::Pan1x2State;

// Feeds mixing ops from constants, controls and a scripted source, ticks them with Frame and
// compares an entry's target matrix, stored row after row, with expected numbers. A new input
// value shows in the matrix after the next Frame, so each step sets, ticks, then reads. To tell a
// cached result from a recomputed one, some tests write a gain straight into the op's own state
// block: if it survives the tick, that gain wasn't computed again.
constexpr float kRootHalf = 0.70710678f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gains equal, NaN matching NaN.
void ExpectGains(const std::vector<float>& actual, const std::vector<float>& expected,
                 const char* what) {
  // A size mismatch returns from this helper before the loop can read past the shorter vector; the
  // calling test carries on.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) {
    // NaN compares unequal even to itself, so EXPECT_FLOAT_EQ would fail on a correct NaN.
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << what << " [" << i << "]";
    } else {
      EXPECT_FLOAT_EQ(actual[i], expected[i]) << what << " [" << i << "]";
    }
  }
}

class ChannelGains : public ChannelFixture {};

TEST_F(ChannelGains, OneByOneIsMasterTimesEntryAndReadsTheMasterWithoutEntries) {
  ScriptedSourceRegistration scripted;
  Build("test_mix src a src b src gain 0\n"
        "control master default 0.5\n"
        "mix1x1 none master src:7\n"
        "mix1x1 some master master entry -*3 entry -*src:2\n");
  scripted_source().value = 0.25f;
  Frame();
  // One read comes from none, through src:7, and one from the second entry of some, through src:2.
  // The latter op ticks later, so selector 2 is the last one seen.
  EXPECT_EQ(scripted_source().reads, 2u);  // the entry-less op's master, the entry gain
  EXPECT_EQ(scripted_source().last_selector, 2u);
  ExpectGains(Matrix("some", 0), {1.5f}, "0.5 x 3");
  ExpectGains(Matrix("some", 1), {0.125f}, "0.5 x source");
  SetControl("master", 0.0f);
  Frame();
  ExpectGains(Matrix("some", 0), {0.0f}, "master 0");
  ExpectGains(Matrix("some", 1), {0.0f}, "master 0");
}

TEST_F(ChannelGains, StereoPanIsEqualPowerUnclampedAndNaNStaysNaN) {
  ScriptedSourceRegistration scripted;
  Build("test_mix pan a pan b pan gain 0\n"
        "pan2 p master 2 pan pan entry -\n");
  struct Case {
    const char* what;
    float pan;
    float left, right;
  };
  // Left is master x sqrt((1 - pan) / 2) and right master x sqrt((1 + pan) / 2). At pan 3 the
  // right gain is 2 x sqrt(2), while the left, whose root would be of -1, must come out as 0.
  const Case cases[] = {
      {"hard left", -1.0f, 2.0f, 0.0f},
      {"centre", 0.0f, 2.0f * kRootHalf, 2.0f * kRootHalf},
      {"hard right", 1.0f, 0.0f, 2.0f},
      {"past the right, not clamped", 3.0f, 0.0f, 2.0f * std::sqrt(2.0f)},
      {"NaN", kNaN, kNaN, kNaN},
      {"NaN again: recomputed, still NaN", kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    scripted_source().value = c.pan;
    Frame();
    ExpectGains(Matrix("p", 0), {c.left, c.right}, c.what);
  }
}

TEST_F(ChannelGains, AFirstTickEqualToTheCachedInputKeepsTheInitialGains) {
  // Gains planted in the own blocks survive a first tick whose inputs equal the cache.
  Build("pan2 p master 1 pan 0 entry -\n"
        "xfade x position 0 entry -\n"
        "dualpan d master 1 pan0 -1 pan1 0.5 entry -\n");
  Own<Pan1x2State>("p")->gain0 = 0.25f;
  Own<Crossfade2x1State>("x")->gain1 = 0.125f;
  Frame();
  // A recompute at pan 0 would have replaced the planted 0.25 with 0.7071.
  ExpectGains(Matrix("p", 0), {0.25f, kRootHalf}, "pan2 at its cached 0");
  ExpectGains(Matrix("x", 0), {kRootHalf, 0.125f}, "xfade at its cached 0");
  // Row 1 of the two-row pan starts cached at one half: its identity row stays.
  ExpectGains(Matrix("d", 0), {1.0f, 0.0f, 0.0f, 1.0f}, "dualpan row 1 at its cached 0.5");
}

TEST_F(ChannelGains, TwoRowPanGivesIdentitySwapAndCentreAndEachRowFollowsOnlyItsPan) {
  // Master 2 times entry gain 0.5 is 1, so the matrix shows the bare pan gains.
  Build("control p0 default -1\ncontrol p1 default 1\n"
        "dualpan d master 2 pan0 p0 pan1 p1 entry -*0.5\n");
  struct Case {
    const char* what;
    float p0, p1;
    std::vector<float> matrix;
  };
  const Case cases[] = {
      {"identity", -1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
      {"swap", 1.0f, -1.0f, {0.0f, 1.0f, 1.0f, 0.0f}},
      {"centre", 0.0f, 0.0f, {kRootHalf, kRootHalf, kRootHalf, kRootHalf}},
  };
  for (const Case& c : cases) {
    SetControl("p0", c.p0);
    SetControl("p1", c.p1);
    Frame();
    ExpectGains(Matrix("d", 0), c.matrix, c.what);
  }
  auto* own = Own<DualPan2x2State>("d");
  own->a0 = 0.5f;  // a change of p1 alone must not recompute row 0
  SetControl("p1", 1.0f);
  Frame();
  ExpectGains(Matrix("d", 0), {0.5f, kRootHalf, 0.0f, 1.0f}, "p1 alone");
}

TEST_F(ChannelGains, CrossfadeClampsItsPositionToTheRange) {
  Build("control pos default 0\nxfade x position pos entry -*2\n");
  struct Case {
    const char* what;
    float position;
    float row0, row1;
  };
  // Here 5 acts as 1 and -3 as -1, whereas pan2 lets its right gain grow past the range. At 0.5
  // the rows get 2 x 0.5 = 1 and 2 x 0.866 = 1.732.
  const Case cases[] = {
      {"row 0 only", -1.0f, 2.0f, 0.0f},
      {"below the range", -3.0f, 2.0f, 0.0f},
      {"row 1 only", 1.0f, 0.0f, 2.0f},
      {"above the range", 5.0f, 0.0f, 2.0f},
      {"halfway to row 1", 0.5f, 2.0f * std::sqrt(0.25f), 2.0f * std::sqrt(0.75f)},
  };
  for (const Case& c : cases) {
    SetControl("pos", c.position);
    Frame();
    ExpectGains(Matrix("x", 0), {c.row0, c.row1}, c.what);
  }
}

TEST_F(ChannelGains, MatrixIsItsEightInputsTimesEachEntryGain) {
  Build("control scale default 1\n"
        "matrix2x4 m p0 1 p1 2 p2 3 p3 4 p4 5 p5 6 p6 7 p7 scale entry -*1 entry -*0 entry -*2\n");
  Frame();
  ExpectGains(Matrix("m", 0), {1, 2, 3, 4, 5, 6, 7, 1}, "gain 1");
  ExpectGains(Matrix("m", 1), {0, 0, 0, 0, 0, 0, 0, 0}, "gain 0");
  ExpectGains(Matrix("m", 2), {2, 4, 6, 8, 10, 12, 14, 2}, "gain 2");
  SetControl("scale", 8.0f);
  Frame();
  EXPECT_FLOAT_EQ(Matrix("m", 2)[7], 16.0f);
}

TEST_F(ChannelGains, MapsPassChannelsStraightThroughScaledByTheirGains) {
  Build("diag5 five gain 1 entry -\n"
        "map5to6 map gain 2 level 0.5 entry -*0.5\n"
        "map5to6 lfe gain 0 level 1 entry -\n"
        "diag6 six master 1 entry -*0.5 entry -*2\n");
  Frame();
  std::vector<float> identity(25, 0.0f);
  for (int r = 0; r < 5; ++r) identity[6 * r] = 1.0f;
  ExpectGains(Matrix("five", 0), identity, "diag5 identity");

  std::vector<float> map(30, 0.0f);
  const int columns[5] = {0, 1, 2, 4, 5};  // row 3 and 4 skip column 3
  for (int r = 0; r < 5; ++r) {
    map[6 * r + columns[r]] = 1.0f;
    // The level takes neither factor. This op alone can't prove it, as 2 x 0.5 x 0.5 is 0.5 too;
    // the lfe op, with gain 0 and level 1, still has 1 in column 3, which rules the gain out.
    map[6 * r + 3] = 0.5f;
  }
  ExpectGains(Matrix("map", 0), map, "map5to6 gain 2 x 0.5, level 0.5");
  std::vector<float> lfe(30, 0.0f);
  for (int r = 0; r < 5; ++r) lfe[6 * r + 3] = 1.0f;
  ExpectGains(Matrix("lfe", 0), lfe, "map5to6 column 3 is the level alone");

  for (uint32_t entry = 0; entry < 2; ++entry) {
    const float g = entry == 0 ? 0.5f : 2.0f;
    std::vector<float> six(36, 0.0f);
    for (int r = 0; r < 6; ++r) six[7 * r] = g;
    ExpectGains(Matrix("six", entry), six, "diag6");
  }
}

}  // namespace
}  // namespace prismora::test
