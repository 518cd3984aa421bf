// The Tumbler: its rolls never reverse, the player rule's axis choice, the no-player draw, the
// step timer's carried remainder with one cue per step, and a radius that stays positive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {
namespace {

using title::Point2;
using title::Tumbler;

// The index of the roll direction a Tumbler is on (-x, +x, -y, +y).
int RollIndex(const Tumbler& t) {
  // A roll is expected along one axis at a time. Index 3 is what remains after the other tests, so
  // a Tumbler with both components at zero would also read as 3.
  if (t.roll_dx < 0.0f) return 0;
  if (t.roll_dx > 0.0f) return 1;
  if (t.roll_dy < 0.0f) return 2;
  return 3;
}

class TumblerTest : public WaveWorld {
 protected:
  static Tumbler* Rolling(Point2 at) {
    auto* t = title::world_alloc<Tumbler>(at);
    // A Tumbler that is still appearing would not roll yet, so the flag is cleared to let the
    // first update start a step.
    t->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    return t;
  }
  // Seeds the generator with the first seed from `from` whose first word passes `want`.
  template <class Want>
  static void SeedWhere(Want want, uint32_t from = 1) {
    // The search has no upper limit, so `want` must be a condition that some seed meets. It draws
    // from a probe, which leaves the game's generator freshly seeded with no word taken.
    for (uint32_t seed = from;; ++seed) {
      title::MtRandom probe;
      title::rng_seed(probe, seed);
      if (want(probe)) {
        title::rng_seed(title::game_rng, seed);
        return;
      }
    }
  }
  // Runs one update that starts a step.
  static void Step(Tumbler& t) {
    // A timer already at the interval makes the next update start a step whatever the frame time
    // is.
    t.step_timer = title::tumbler_step_interval.value;
    t.update();
  }
};

TEST_F(TumblerTest, AThousandSeededStepsNeverReverseTheLastRoll) {
  MakePlayer({200.0f, -150.0f});  // the player rule takes part in the draws too
  Tumbler* t = Rolling({0.0f, 0.0f});
  int reversals = 0;
  int distinct[4] = {0, 0, 0, 0};
  for (int step = 0; step < 1000; ++step) {
    // This is read before the step because it is the direction barred from the roll about to be
    // chosen.
    const int blocked = t->blocked_direction;
    Step(*t);
    const int m = RollIndex(*t);
    if (m == blocked) ++reversals;
    ++distinct[m];
    // Going back to the origin keeps the player at the same offset for every step, so the player
    // rule gives the same answer throughout.
    t->position = {0.0f, 0.0f};
  }
  EXPECT_EQ(reversals, 0);
  // A Tumbler that kept one direction for ever would also never reverse, so each direction has to
  // turn up at least once.
  for (int count : distinct) EXPECT_GT(count, 0);
}

TEST_F(TumblerTest, ThePlayerRuleRollsAlongTheLongerAxisAndAlongYOnADiagonal) {
  struct Case {
    const char* what;
    Point2 player;
    int index;
  };
  // The player at (-100, 20) is farther away in x, so the roll goes to -x. At (-50, -50) the
  // distances are equal and y wins, giving index 2.
  const Case cases[] = {
      {"player to the left", {-100.0f, 20.0f}, 0},
      {"player to the right", {100.0f, -20.0f}, 1},
      {"player below", {20.0f, -100.0f}, 2},
      {"player above", {-20.0f, 100.0f}, 3},
      {"diagonal, below", {-50.0f, -50.0f}, 2},
      {"diagonal, above", {50.0f, 50.0f}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakePlayer(c.player);
    Tumbler* t = Rolling({0.0f, 0.0f});
    // A first word whose remainder by 6 is 4 or 5 selects the player rule; 10, for instance,
    // leaves 4. The seed is set after `Rolling`, which draws a word of its own.
    SeedWhere([](title::MtRandom& g) { return title::rng_next_u32(g) % 6u >= 4u; });
    Step(*t);
    EXPECT_EQ(RollIndex(*t), c.index);
    // The player goes too, so the next case has only its own player to roll towards.
    title::objects_delete_all();
  }
}

TEST_F(TumblerTest, WithNoPlayerADrawOfFourOrFiveTakesTheNextWordsLowBits) {
  uint32_t expected_index = 0;
  // The lambda writes `expected_index` only for a seed it accepts, and the search stops there, so
  // the value belongs to the seed in use.
  SeedWhere([&](title::MtRandom& g) {
    if (title::rng_next_u32(g) % 6u < 4u) return false;
    expected_index = title::rng_next_u32(g) & 3u;
    return true;
  });
  const title::MtRandom seeded = title::game_rng;
  Tumbler* t = Rolling({0.0f, 0.0f});  // draws a word itself: put the seeded state back after
  title::game_rng = seeded;
  Step(*t);
  EXPECT_EQ(RollIndex(*t), static_cast<int>(expected_index));
}

TEST_F(TumblerTest, TheStepTimerCarriesItsRemainderAndCuesOncePerStep) {
  Tumbler* t = Rolling({0.0f, 0.0f});
  title::frame_time = 0.05f;
  t->step_timer = 0.98f;
  // 0.98 + 0.05 = 1.03 passes the interval of 1, and 0.03 is carried over. Resetting to zero
  // instead would make steps drift with the frame rate.
  t->update();
  EXPECT_NEAR(t->step_timer, 0.03f, 1e-6f);
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueTumblerStep)});
  recorder.calls.clear();
  // The timer goes from 0.03 to about 0.08, far from another step, so no cue may follow.
  t->update();
  EXPECT_TRUE(recorder.Cues().empty());
}

TEST_F(TumblerTest, TheRadiusStaysPositiveAndFiniteOverTenThousandSteps) {
  MakePlayer({300.0f, 200.0f});
  Tumbler* t = Rolling({0.0f, 0.0f});
  float smallest = title::tumbler_radius;
  for (int u = 0; u < 10000; ++u) {
    t->update();
    // The test moves the Tumbler by its velocity itself, so the distance and direction to the
    // player change as the run goes on.
    t->position = {t->position.x + t->velocity.x * title::frame_time,
                   t->position.y + t->velocity.y * title::frame_time};
    smallest = std::min(smallest, t->radius);
    ASSERT_TRUE(std::isfinite(t->position.x) && std::isfinite(t->position.y)) << u;
  }
  EXPECT_GT(smallest, 0.0f);
}

TEST_F(TumblerTest, UntiltedItHasItsFullRadiusAndNoLift) {
  Tumbler* t = Rolling({30.0f, -40.0f});
  title::Mat4 m{};
  ASSERT_TRUE(t->build_transform(m));
  EXPECT_EQ(t->radius, title::tumbler_radius);
  // Elements 12 to 14 hold the translation: the position in x and y, and the lift in z, which is
  // zero while the Tumbler lies flat.
  EXPECT_FLOAT_EQ(m.m[12], 30.0f);
  EXPECT_FLOAT_EQ(m.m[13], -40.0f);
  EXPECT_FLOAT_EQ(m.m[14], 0.0f);
  EXPECT_FLOAT_EQ(m.m[0], 1.0f);
}

TEST_F(TumblerTest, TheTiltApproachesItsTargetAtBoundedRates) {
  struct Case {
    const char* what;
    float current, target;
    float step;
  };
  const float hi = title::tumbler_roll_angle * title::frame_time;
  const float lo = title::tumbler_tilt_min_rate * title::frame_time;
  // The two directions have separate limits, each scaled to one frame. The last step is written as
  // 1.01f - 1.0f because that float result differs from 0.01f by more than EXPECT_FLOAT_EQ allows.
  const Case cases[] = {
      {"far above: the upper rate", 0.0f, 3.0f, hi},
      {"far below: the lower rate", 0.0f, -3.0f, lo},
      {"within reach: lands on it", 1.0f, 1.01f, 1.01f - 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::TiltAxis axis{c.current, c.target, 0.0f};
    EXPECT_FLOAT_EQ(title::tumbler_approach(axis), c.current + c.step);
    // The step taken is also left in the axis, not only added to the returned tilt.
    EXPECT_FLOAT_EQ(axis.step, c.step);
  }
}

}  // namespace
}  // namespace prismora::test
