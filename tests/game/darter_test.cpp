// The Darter: dashes at its target with a jitter and a flipping spin, keeps still without one,
// never turns non-finite on top of its target, counts itself alive from construction to
// destruction, and takes every live Darter near a killed one with it (awarded once each, one
// cue, no debris, no spreading).
#include <gtest/gtest.h>

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "objects/type_ids.h"
#include "objects/enemies/darter.h"
#include "objects/pickup.h"
#include "tests/game/attractor_fixtures.h"
#include "tests/game/batch_fixtures.h"

namespace prismora::test {
namespace {

using title::Darter;
using title::Point2;

// Supplies Darters that are already in play: Awake clears the appearing flag directly instead of
// running the updates that would end it. Alive reads the dead state, which is set before deletion,
// so a killed Darter can still be inspected until the deferred deletion runs.
class DarterTest : public WaveWorld {
 protected:
  static Darter* Awake(Point2 at) {
    auto* d = title::world_alloc<Darter>(at);
    d->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    return d;
  }
  static bool Alive(const Darter* d) { return !d->dead(); }
};

TEST_F(DarterTest, ConstructionDrawsOneWordForTheSpinAndCountsItselfUntilDestroyed) {
  struct Case {
    const char* what;
    // Only the side of the spin chance on which this falls is used, not the exact value, so the
    // chance has to lie between the two fractions below for both outcomes to be tested.
    float fraction;  // the first word as a fraction of 2^32
    float spin;
  };
  const Case cases[] = {
      {"above the chance: positive", 0.75f, 1.0f},
      {"at or below the chance: the alternate", 0.25f, title::darter_spin_alternate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Tries seeds from 1 upwards until one gives a first word on the wanted side of the chance,
    // then seeds the game's generator with it, so that construction draws that same word. The
    // search ends only if both sides can occur.
    for (uint32_t seed = 1;; ++seed) {
      title::MtRandom probe;
      title::rng_seed(probe, seed);
      const float f = static_cast<float>(title::rng_next_u32(probe)) * title::random_word_scale;
      if ((f > title::darter_spin_chance) == (c.fraction > title::darter_spin_chance)) {
        title::rng_seed(title::game_rng, seed);
        break;
      }
    }
    title::MtRandom after = title::game_rng;
    // Moves the copy on by one word, to the state construction should leave behind. If
    // construction drew none or two, the words compared below would come from different places in
    // the sequence.
    title::rng_next_u32(after);
    // The count is shared by all Darters, so the checks are made relative to its value here.
    const int32_t before = title::darter_live_count;
    Darter* d = Awake({0.0f, 0.0f});
    EXPECT_EQ(d->spin, c.spin);
    EXPECT_EQ(title::rng_next_u32(title::game_rng), title::rng_next_u32(after)) << "one word";
    EXPECT_EQ(title::darter_live_count, before + 1);
    title::object_defer_delete(d);
    EXPECT_EQ(title::darter_live_count, before + 1) << "dead but not yet deleted still counts";
    title::objects_delete_deferred();
    EXPECT_EQ(title::darter_live_count, before);
  }
}

TEST_F(DarterTest, TheFirstUpdateWithATargetDashesAtItAndFlipsTheSpin) {
  MakePlayer({300.0f, 0.0f});
  Darter* d = Awake({0.0f, 0.0f});
  const float spin = d->spin;
  d->update();
  EXPECT_EQ(d->spin, -spin);
  // Toward +x at the dash speed, give or take the jitter on each axis.
  EXPECT_NEAR(d->velocity.x, title::darter_dash_speed, title::darter_dash_jitter);
  EXPECT_LE(std::fabs(d->velocity.y), title::darter_dash_jitter);
  // A dash sets the countdown to at least one interval and less than two, and that same update
  // takes no frame time off it.
  EXPECT_GE(d->dash_countdown, title::darter_dash_interval);
  EXPECT_LT(d->dash_countdown, 2.0f * title::darter_dash_interval);
  // The angle is computed from the countdown and not accumulated, so it shrinks toward zero as the
  // next dash approaches, and the sign of the spin gives its side.
  EXPECT_FLOAT_EQ(d->angle, d->spin * d->dash_countdown);

  // Resting: no dash until the countdown runs out; every dash flips the spin again.
  const Point2 v = d->velocity;
  d->update();
  EXPECT_EQ(d->velocity.x, v.x);
  EXPECT_EQ(d->spin, -spin);
  // Half a frame is left, so the next update runs the countdown out and dashes. That second flip
  // brings the spin back to its first value.
  d->dash_countdown = title::frame_time / 2.0f;
  d->update();
  EXPECT_EQ(d->spin, spin);
}

TEST_F(DarterTest, WithoutATargetItKeepsItsCourseAndCountdownAndStillSpins) {
  Darter* d = Awake({0.0f, 0.0f});
  d->velocity = {12.0f, -5.0f};
  d->dash_countdown = 0.5f;
  d->update();
  EXPECT_EQ(d->velocity.x, 12.0f);
  EXPECT_EQ(d->velocity.y, -5.0f);
  // Without a target the countdown is held rather than run down, while the angle is still written
  // from it: spin times 0.5.
  EXPECT_EQ(d->dash_countdown, 0.5f);
  EXPECT_FLOAT_EQ(d->angle, d->spin * 0.5f);
}

TEST_F(DarterTest, ADashFromOnTopOfItsTargetIsTheJitterAloneAndStaysFinite) {
  // Both stand at the same point, so the offset to the target is zero and gives no direction;
  // normalising it would divide zero by zero. What remains is the jitter, within its limit on each
  // axis.
  MakePlayer({50.0f, 50.0f});
  Darter* d = Awake({50.0f, 50.0f});
  d->update();
  EXPECT_TRUE(std::isfinite(d->velocity.x) && std::isfinite(d->velocity.y));
  EXPECT_LE(std::fabs(d->velocity.x), title::darter_dash_jitter);
  EXPECT_LE(std::fabs(d->velocity.y), title::darter_dash_jitter);
}

TEST_F(DarterTest, AKillTakesTheLiveDartersWithinTheChainRadiusAndNoFurther) {
  // The radius is kept squared, so its root is needed to place the neighbours. The case at exactly
  // r counts as inside only if r * r does not round above the stored square.
  const float r = std::sqrt(title::darter_chain_radius_sq);
  // Made once for all the cases: the clean-up at the end of each one deletes only Darters, so the
  // player lives on to take the awards.
  title::PlayerBase* player = MakePlayer({0.0f, 300.0f});
  struct Case {
    const char* what;
    bool victim_dead;  // the kill reaches a Darter already flagged dead
    float second_x;    // the neighbour's distance
    // At 1.5r the third Darter is 0.5r + 1 from a neighbour at r - 1, within that one's reach, but
    // outside the victim's. It survives only because the kill measures from the victim alone.
    float third_x;     // a third Darter, within the neighbour's radius but maybe not the victim's
    int removed;
    int awards;
  };
  const Case cases[] = {
      {"two within the radius: both go, two awards", false, r - 1.0f, 10.0f * r, 2, 2},
      {"exactly at the radius: included", false, r, 10.0f * r, 2, 2},
      {"just outside: survives", false, r + 1.0f, 10.0f * r, 1, 1},
      {"no spreading from a neighbour to its own neighbour", false, r - 1.0f, 1.5f * r, 2, 2},
      {"a dead victim: no award for it, its neighbour still goes", true, r - 1.0f, 10.0f * r, 1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Darter* victim = Awake({0.0f, 0.0f});
    Darter* second = Awake({c.second_x, 0.0f});
    Darter* third = Awake({c.third_x, 0.0f});
    // Flagged dead before the kill, so two Darters are alive beforehand instead of three, and only
    // the neighbour can be removed and awarded.
    if (c.victim_dead) title::object_defer_delete(victim);
    // Kills add up over the cases because the side is not reset, so each case compares against its
    // own starting count.
    const int32_t kills = title::game_state.sides[0].kill_count;
    recorder.calls.clear();
    victim->kill(title::KillInfo{player, player, title::kCauseProjectile});
    const int alive_before = c.victim_dead ? 2 : 3;
    const int alive_after = (Alive(victim) ? 1 : 0) + (Alive(second) ? 1 : 0) +
                            (Alive(third) ? 1 : 0);
    EXPECT_EQ(alive_before - alive_after, c.removed);
    EXPECT_TRUE(Alive(third));
    EXPECT_EQ(title::game_state.sides[0].kill_count - kills, c.awards);
    // One cue for the whole kill, whether one or two Darters go, and also when the victim was
    // already dead.
    EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueEnemyKill)});
    EXPECT_EQ(recorder.Count(title::ObjectCall::kDebris), 0u);
    title::objects_delete_deferred();
    // The third Darter survives in each of the cases, so it is removed by hand to keep it out of
    // the next one.
    title::object_defer_delete(third);
    title::objects_delete_deferred();
  }
}

TEST_F(DarterTest, AKillWithACauseThatNeitherScoresNorDropsOnlyRemovesAndCues) {
  title::PlayerBase* player = MakePlayer({0.0f, 300.0f});
  Darter* a = Awake({0.0f, 0.0f});
  Darter* b = Awake({10.0f, 0.0f});
  const int32_t kills = title::game_state.sides[0].kill_count;
  a->kill(title::KillInfo{player, player, title::kCauseSwept});
  // The cause decides awards and drops but not the reach: the second Darter, 10 units away, goes
  // as well.
  EXPECT_TRUE(a->dead() && b->dead());
  EXPECT_EQ(title::game_state.sides[0].kill_count, kills);
  EXPECT_EQ(LiveOfType(title::kTypePickup), 0);
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueEnemyKill)});
}

// Adds what drawing needs. The vertex ring is made once and shared by the suite, while the batches
// are closed after each test, before the base fixture takes down its world.
class DarterDraw : public DarterTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(title::vertex_ring_create()); }
  static void TearDownTestSuite() { title::vertex_ring_destroy(); }
  void TearDown() override {
    CloseBatches();
    DarterTest::TearDown();
  }
};

TEST_F(DarterDraw, BothOutlinesAreDrawnAndWhileAppearingEachRingDrawsBoth) {
  // The fixture's Darter shape: two edges in its body, one in its blades.
  struct Case {
    const char* what;
    bool appearing;
    float progress;
    uint32_t lines;
  };
  const Case cases[] = {
      {"in play: body and blades", false, 0.0f, 3},
      {"appearing midway: two rings of both", true, 0.1f, 6},
      {"appearing at 0: the first ring is too faint", true, 0.0f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Darter* d = Awake({0.0f, 0.0f});
    // Awake cleared this flag, so an appearing case has to set it again before drawing.
    if (c.appearing) d->flags |= title::kFlagAppearing;
    d->appear_progress = c.progress;
    // Starts each case with fresh batches, so that the count below holds the lines of this one
    // draw.
    ReopenBatches();
    d->draw();
    // One drawing of the shape is 2 + 1 = 3 lines. Two rings double that to 6, and at progress 0
    // one of the rings is left out, which brings it back to 3.
    EXPECT_EQ(ObjectGlowLines(), c.lines);
  }
}

}  // namespace
}  // namespace prismora::test
