// Dividing pairs: one award whichever member dies first, the orphan's quiet end, the division
// against the population cap (and the strict interval), the division's draws and links, a
// division that cannot get both new members, and the colour ramp.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/enemy_kill.h"
#include "tests/game/objects_two_fixtures.h"

namespace prismora::test {
namespace {

using title::DividingPair;
using title::KillInfo;
using title::Point2;

// Builds linked pairs with Pair(), drives them through kill(), update() or a direct
// dividing_pair_divide(), then reads the members' fields, the live count, side 0's record and the
// recorded calls. Pair() returns the first object it makes, and the tests reach the second through
// partner. A division replaces both partners in one call, so partner has to be read again after
// it. The live count, the sides and the tunable values are globals, so rounds that build objects
// in a loop end by emptying the world.
class DividingPairTest : public ObjectsTwoWorld {
 protected:
  // A linked pair, awake, as the spawn factory links one.
  static DividingPair* Pair(Point2 at = {0.0f, 0.0f}) {
    auto* a = static_cast<DividingPair*>(title::dividing_pair_construct(at));
    auto* b = static_cast<DividingPair*>(title::dividing_pair_construct({at.x + 20.0f, at.y}));
    title::dividing_pair_link(a, b);
    Wake(*a);
    Wake(*b);
    return a;
  }
};

TEST_F(DividingPairTest, KillingEitherMemberKillsBothWithOneAward) {
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "the first member is hit" : "the second member is hit");
    title::PlayerBase* player = MakePlayer({300.0f, 0.0f});
    DividingPair* a = Pair();
    DividingPair* b = a->partner;
    DividingPair* hit = first ? a : b;
    hit->kill(KillInfo{player, player, title::kCauseProjectile});
    EXPECT_TRUE(a->dead());
    EXPECT_TRUE(b->dead());
    EXPECT_EQ(title::game_state.sides[0].kill_count, 1);
    EXPECT_GT(title::game_state.sides[0].score, 0u);
    title::objects_delete_all();
    // Deleting all objects took the player too, so each round makes its own. The sides are not
    // objects and need their own reset, or the second round's single award would add to the first
    // one's count.
    ResetSidesForGame();
  }
}

TEST_F(DividingPairTest, AMemberWhosePartnerWasDeletedRemovesItselfQuietly) {
  DividingPair* a = Pair();
  title::object_defer_delete(a->partner);
  title::objects_delete_deferred();
  EXPECT_EQ(a->partner, nullptr);
  const float timer = a->divide_timer;
  // Drops whatever was recorded while the pair was built and the partner deleted, so the empty
  // check below speaks for update() alone.
  recorder.calls.clear();
  a->update();
  EXPECT_TRUE(a->dead());
  // An unchanged timer shows that the orphan leaves before the frame time is added.
  EXPECT_EQ(a->divide_timer, timer);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(title::game_state.sides[0].kill_count, 0);
}

TEST_F(DividingPairTest, ATimerPastTheIntervalDividesBelowTheCapAndWrapsAtIt) {
  struct Case {
    const char* what;
    int32_t others;  // members besides the pair
    float timer;     // before the update
    int32_t members_after;
    bool wrapped;
  };
  const float interval = title::dividing_pair_divide_interval.value;
  const float dt = 0.25f;  // exact in binary, so "exactly the interval" is exact
  title::frame_time = dt;
  // With a cap of 6, three others and the pair make 5, so the division runs and its two new
  // members give 7. Four others make 6, which is not below the cap, so the timer wraps and the
  // count stays. In the last case interval - dt plus dt is the interval itself, not past it, so 2
  // remain.
  title::dividing_pair_population_cap.value = 6;
  const Case cases[] = {
      {"count cap - 1 divides, ending at cap + 1", 3, interval, 7, false},
      {"count at the cap wraps the timer", 4, interval, 6, true},
      {"a timer landing exactly on the interval waits", 0, interval - dt, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The others are neither linked nor woken, yet they count toward the live count from
    // construction.
    for (int32_t i = 0; i < c.others; ++i) title::dividing_pair_construct({-300.0f, 0.0f});
    DividingPair* a = Pair();
    a->divide_timer = c.timer;
    a->update();
    EXPECT_EQ(title::dividing_pair_live_count, c.members_after);
    if (c.wrapped) {
      EXPECT_FLOAT_EQ(a->divide_timer,
                      static_cast<float>(std::fmod(static_cast<double>(c.timer + dt),
                                                   title::dividing_pair_retry_period)));
    }
    title::objects_delete_all();
  }
}

TEST_F(DividingPairTest, ADivisionDrawsEightWordsAndLinksTwoPairsThatFollowEachOther) {
  DividingPair* a = Pair();
  DividingPair* b = a->partner;
  a->colour_phase = 0.25f;
  // A copy of the generator's state, from which the words drawn by the division are counted. A
  // changed count would shift every later draw from the same generator.
  const title::MtRandom before = title::game_rng;
  ASSERT_TRUE(title::dividing_pair_divide(*a, *b));
  EXPECT_EQ(WordsDrawnSince(before), 8);
  // Each old member now has a new partner: a with c, b with d. The two pairs are tied together by
  // target, since each new member targets the old member of the other pair.
  DividingPair* c = a->partner;
  DividingPair* d = b->partner;
  ASSERT_NE(c, b);
  ASSERT_NE(d, a);
  EXPECT_EQ(c->partner, a);
  EXPECT_EQ(d->partner, b);
  EXPECT_EQ(c->target, b);
  EXPECT_EQ(d->target, a);
  EXPECT_EQ(a->is_first, 1);
  EXPECT_EQ(b->is_first, 1);
  EXPECT_EQ(c->is_first, 0);
  EXPECT_EQ(d->is_first, 0);
  EXPECT_EQ(c->flags & title::kFlagAppearing, 0u);
  const float step = title::dividing_pair_step;
  // The new timers start anywhere from 0 up to, but not including, step times the interval, for
  // old and new members alike.
  const float limit = step * title::dividing_pair_divide_interval.value;
  for (DividingPair* m : {a, b, c, d}) {
    EXPECT_GE(m->divide_timer, 0.0f);
    EXPECT_LT(m->divide_timer, limit);
    title::Vec4 ramp{};
    title::dividing_pair_colour_ramp(ramp, m->colour_phase);
    // Exact equality holds because the stored colour must come from the same ramp function at the
    // member's own phase.
    EXPECT_EQ(m->colour.x, ramp.x);
    EXPECT_EQ(m->colour.y, ramp.y);
  }
  // The new member takes over the old phase of 0.25, while the old member moves on by one step.
  EXPECT_EQ(c->colour_phase, 0.25f);
  EXPECT_EQ(a->colour_phase, 0.25f + step);
  EXPECT_LE(std::hypot(c->position.x - a->position.x, c->position.y - a->position.y),
            title::wall_bounce_factor * 1.5f);
  // The new member's kill is the suppressed one; its old partner is awarded.
  title::PlayerBase* player = MakePlayer({300.0f, 0.0f});
  c->kill(KillInfo{player, player, title::kCauseProjectile});
  EXPECT_TRUE(a->dead());
  EXPECT_FALSE(b->dead());
  EXPECT_EQ(title::game_state.sides[0].kill_count, 1);
}

TEST_F(DividingPairTest, ADivisionThatCannotGetBothNewMembersLeavesThePairAsItWas) {
  // The first argument is how many allocations succeed before the failing one. With 1 the first
  // new member already exists when the second fails, so it has to be gone again for the live count
  // to read 2.
  for (const uint32_t skip : {0u, 1u}) {
    SCOPED_TRACE(skip == 0 ? "the first new member fails" : "the second new member fails");
    DividingPair* a = Pair();
    DividingPair* b = a->partner;
    // Two different timers, so a reset or a swap between the members would show.
    a->divide_timer = 3.0f;
    b->divide_timer = 1.0f;
    title::world_alloc_inject_failures(skip, 1);
    EXPECT_FALSE(title::dividing_pair_divide(*a, *b));
    title::world_alloc_inject_failures(0, 0);
    EXPECT_EQ(title::dividing_pair_live_count, 2);
    EXPECT_EQ(a->partner, b);
    EXPECT_EQ(b->partner, a);
    EXPECT_EQ(a->divide_timer, 3.0f);
    EXPECT_EQ(b->divide_timer, 1.0f);
    title::objects_delete_all();
  }
}

TEST_F(DividingPairTest, TheColourRampRunsThroughOrangeAtOneWithoutAJump) {
  struct Case {
    float v;
    float red, green;
  };
  const float base = title::dividing_pair_ramp_base;
  // Up to 1 red climbs from the base by slope a while green falls from 1 by slope b; beyond 1 the
  // slopes change places. The largest float below 1 still uses the lower leg, and its match with
  // the values at 1 shows that the legs meet.
  const Case cases[] = {
      {0.0f, base, 1.0f},
      {0.5f, base + 0.5f * title::dividing_pair_ramp_slope_a,
       1.0f + 0.5f * title::dividing_pair_ramp_slope_b},
      {1.0f, 1.0f, base},
      {std::nextafter(1.0f, 0.0f), 1.0f, base},
      {2.0f, 1.0f + title::dividing_pair_ramp_slope_b, base + title::dividing_pair_ramp_slope_a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    title::Vec4 out{};
    title::dividing_pair_colour_ramp(out, c.v);
    EXPECT_NEAR(out.x, c.red, 1e-6f);
    EXPECT_NEAR(out.y, c.green, 1e-6f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
  }
}

TEST_F(DividingPairTest, LinkingIgnoresNullsAndOtherClasses) {
  title::GameObject* a = title::dividing_pair_construct({0.0f, 0.0f});
  title::GameObject* other = MakeTarget({50.0f, 0.0f});
  title::dividing_pair_link(a, nullptr);
  title::dividing_pair_link(nullptr, a);
  title::dividing_pair_link(a, other);
  // Linking a member to itself would make it its own partner, so this is refused as well.
  title::dividing_pair_link(a, a);
  EXPECT_EQ(static_cast<DividingPair*>(a)->partner, nullptr);
  EXPECT_EQ(static_cast<DividingPair*>(a)->is_first, 0);
}

TEST_F(DividingPairTest, TheSpawnedPairPulsesAQuarterPeriodApart) {
  DividingPair* a = Pair();
  DividingPair* b = a->partner;
  // Equal timers leave the cosine and the sine as the difference between the two sizes, so a's
  // timer serves for both expectations.
  a->divide_timer = b->divide_timer = 1.0f;
  a->update();
  b->update();
  const float t = a->divide_timer * title::pulse_rate;
  EXPECT_NEAR(a->size.x, std::cos(t) * title::pulse_amplitude + 1.0f, 1e-5f);
  EXPECT_NEAR(b->size.x, std::sin(t) * title::pulse_amplitude + 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(a->radius, a->size.x * title::dividing_pair_radius);
}

}  // namespace
}  // namespace prismora::test
