// ArcGuard: which hits kill it (the open front, strictly inside the arc, from something flying
// toward it) and how the others knock it, its turn toward the player's facing with the angle kept
// within half a turn, its stillness without a player, and its outline.
#include <cmath>

#include "foundation/random.h"
#include "objects/enemies/arc_guard.h"
#include "objects/player/player.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using title::ArcGuard;
using title::Point2;

// Drives ArcGuard directly on the actor test world: each test places an awake guard at a known
// angle, calls its hit or update itself, then reads its angle, spin, velocity and death. SetUp
// runs the base fixture first and then seeds the game's random generator, so whatever a guard
// draws while being built repeats from run to run. Guards belong to the world allocator, and a
// pointer to one is stale once objects_delete_all has run.
class ArcGuardTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    title::rng_seed(title::game_rng, 5150);
  }
  // Builds a guard already past its appear phase and overwrites the angle it was built with. Its
  // turn_sign stays as constructed, so a test that depends on the side must read it from the
  // guard.
  static ArcGuard* Awake(Point2 at, float angle) {
    ArcGuard* g = title::world_alloc<ArcGuard>(at);
    g->flags &= ~title::kFlagAppearing;
    g->angle = angle;
    return g;
  }
};

TEST_F(ArcGuardTest, OnlyAHitInsideTheFrontArcFromSomethingFlyingTowardItKills) {
  const float arc = title::arc_guard_arc;
  struct Case {
    const char* what;
    float direction;  // of the source seen from the ArcGuard, which faces along 0
    Point2 velocity;
    int32_t cause;
    bool kills;
  };
  // The rows separate the two conditions, direction and approach. At direction 3.0 the source sits
  // near (-39.6, 5.6), and velocity (-80 in y, 600 in x) does carry it toward the origin, so only
  // the arc can spare the guard there.
  const Case cases[] = {
      {"straight ahead, flying toward it", 0.0f, {-600.0f, 0.0f}, title::kCauseProjectile, true},
      {"straight ahead, flying away", 0.0f, {600.0f, 0.0f}, title::kCauseProjectile, false},
      {"from behind, flying toward it", 3.0f, {600.0f, -80.0f}, title::kCauseProjectile, false},
      {"just inside the arc", arc - 1e-3f, {-600.0f, 0.0f}, title::kCauseProjectile, true},
      {"exactly on the arc (the test is strict)", arc, {-600.0f, 0.0f}, title::kCauseProjectile,
       false},
      {"a player's touch from the front, moving in", 0.0f, {-50.0f, 0.0f}, title::kCauseContact,
       true},
      {"a player's touch from the front, standing still", 0.0f, {0.0f, 0.0f},
       title::kCauseContact, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArcGuard* guard = Awake({0.0f, 0.0f}, 0.0f);
    // The row lying exactly on the arc needs a source whose direction rounds to that very float;
    // plain cosine and sine coordinates could land on either side of the strict bound.
    auto* source = MakeSource(PointAtAngle(c.direction, 40.0f), c.velocity);
    guard->hit({source, nullptr, c.cause});
    EXPECT_EQ(guard->dead(), c.kills);
    EXPECT_EQ(guard->angle, 0.0f) << "a hit never turns it";
    EXPECT_EQ(guard->spin, 0.0f);
    // Removes both guard and source, so the next row starts in an empty world.
    title::objects_delete_all();
  }
}

TEST_F(ArcGuardTest, AKnockFollowsTheSourceAndGoesSidewaysWhenOffCentre) {
  const float push = title::arc_guard_push.value;
  struct Case {
    const char* what;
    Point2 source;
    Point2 velocity;
    float side;  // the sign of the sideways push (0: none)
  };
  // The sideways push points away from the side the source is on: a source at y = -20 gives a
  // positive y velocity, one at y = 20 a negative one.
  const Case cases[] = {
      {"from behind at the centre", {-40.0f, 0.0f}, {500.0f, 0.0f}, 0.0f},
      {"from behind, passing below the centre", {-40.0f, -20.0f}, {500.0f, 0.0f}, 1.0f},
      {"from behind, passing above the centre", {-40.0f, 20.0f}, {500.0f, 0.0f}, -1.0f},
      {"a source on the centre, moving away through the front", {0.0f, 0.0f}, {500.0f, 0.0f},
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArcGuard* guard = Awake({0.0f, 0.0f}, 0.0f);  // its back to the sources on its left
    guard->hit({MakeSource(c.source, c.velocity), nullptr, title::kCauseProjectile});
    ASSERT_FALSE(guard->dead());
    if (c.side == 0.0f) {
      EXPECT_FLOAT_EQ(guard->velocity.x, 500.0f * push);
      EXPECT_EQ(guard->velocity.y, 0.0f);
    } else {
      // Multiplying by the expected sign lets one check serve both directions.
      EXPECT_GT(guard->velocity.y * c.side, 0.0f);
      EXPECT_GT(guard->velocity.x, 0.0f);
    }
    title::objects_delete_all();
  }
  // A source at rest (a player standing in its way) leaves every velocity finite.
  ArcGuard* guard = Awake({0.0f, 0.0f}, 0.0f);
  // A zero velocity has no direction to normalise. Comparing with 0 also catches a NaN, which
  // equals nothing.
  guard->hit({MakeSource({-40.0f, 0.0f}, {0.0f, 0.0f}), nullptr, title::kCauseContact});
  EXPECT_EQ(guard->velocity.x, 0.0f);
  EXPECT_EQ(guard->velocity.y, 0.0f);
}

TEST_F(ArcGuardTest, TurnsTowardThePlayersFacingAndKeepsItsAngleWithinHalfATurn) {
  title::Player* ship = Ship(300.0f, 0.0f);
  ArcGuard* guard = Awake({0.0f, 0.0f}, 0.0f);
  // The side differs between guards, so the expected offset is computed from this guard's own
  // turn_sign.
  const float offset = guard->turn_sign * title::arc_guard_aim_offset.value *
                       title::arc_guard_angle_span;
  ship->angle = 1.0f;
  // Calls update directly instead of StepObject, so only the guard's own step runs; 600 steps
  // stand for ten seconds at the fixture's 1/60 s frame.
  for (int i = 0; i < 600; ++i) guard->update();
  EXPECT_NEAR(guard->angle, title::angle_reduce(1.0f + offset), 1e-3f)
      << "it settles on the player's facing turned by its offset";
  // A player spinning without end: the angle stays reduced.
  float worst = 0.0f;
  // The ship's angle grows by 1000 radians, about 159 turns, and is never reduced here. The
  // largest angle is tracked on every step because a brief excursion would not show at the end.
  for (int i = 0; i < 5000; ++i) {
    ship->angle += 0.2f;
    guard->update();
    worst = std::max(worst, std::fabs(guard->angle));
  }
  EXPECT_LE(worst, static_cast<float>(title::k_turn / 2.0));
}

TEST_F(ArcGuardTest, WithoutAPlayerItNeitherTurnsNorMovesByItself) {
  ArcGuard* guard = Awake({0.0f, 0.0f}, 0.5f);
  // A leftover spin shows that without a player even existing spin is not applied to the angle;
  // only the damping acts, once per update.
  guard->spin = 0.1f;
  guard->velocity = {100.0f, 0.0f};
  guard->update();
  EXPECT_EQ(guard->angle, 0.5f);
  EXPECT_EQ(guard->spin, 0.1f);
  EXPECT_FLOAT_EQ(guard->velocity.x, 100.0f * title::arc_guard_damping.value);
  EXPECT_EQ(guard->velocity.y, 0.0f);
}

TEST_F(ArcGuardTest, OutlineKeepsItsBodyAndBuildsTheArcOnce) {
  ArcGuard* first = Awake({0.0f, 0.0f}, 0.0f);
  const Point2 arc_start = title::arc_guard_outline[title::kArcGuardBodyPoints];
  // The outline is one global array shared by all guards. A marker in its first arc point survives
  // the second construction only if the arc is not built again; the real point is then put back
  // for the checks below and for later tests.
  title::arc_guard_outline[title::kArcGuardBodyPoints] = {123.0f, 456.0f};
  ArcGuard* second = Awake({100.0f, 0.0f}, 0.0f);
  EXPECT_EQ(title::arc_guard_outline[title::kArcGuardBodyPoints].x, 123.0f) << "not rebuilt";
  title::arc_guard_outline[title::kArcGuardBodyPoints] = arc_start;
  EXPECT_EQ(first->outline, second->outline);
  EXPECT_EQ(first->outline_count, title::kArcGuardOutlinePoints);
  EXPECT_EQ(title::arc_guard_outline[0].x, 14.0f) << "the body's points are fixed data";
  for (int32_t i = title::kArcGuardBodyPoints; i < title::kArcGuardOutlinePoints; ++i) {
    SCOPED_TRACE(i);
    const Point2 p = title::arc_guard_outline[i];
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), title::arc_guard_outline_radius, 1e-3f);
    // The open front: no arc point lies within the killing arc of the facing.
    EXPECT_GT(std::fabs(std::atan2(p.y, p.x)), title::arc_guard_arc);
  }
}

TEST_F(ArcGuardTest, HoldsOneSideForLifeAndTheSpawnConstructorBuildsOneOrNone) {
  int flipped = 0;
  for (int i = 0; i < 200; ++i) {
    auto* g = static_cast<ArcGuard*>(title::arc_guard_construct({0.0f, 0.0f}));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->turn_sign == 1.0f || g->turn_sign == title::arc_guard_side_flip);
    ASSERT_GE(g->angle, -title::arc_guard_angle_span);
    ASSERT_LT(g->angle, title::arc_guard_angle_span);
    if (g->turn_sign != 1.0f) ++flipped;
    g->destroy(true);
  }
  // An even choice gives about 100 flips in 200 with a standard deviation near 7, so these bounds
  // catch a side that is stuck or heavily skewed without depending on the exact sequence.
  EXPECT_GT(flipped, 50);
  EXPECT_LT(flipped, 150);
  // Forces the next allocation to fail, which the spawn constructor must report as null; TearDown
  // clears the injection.
  title::world_alloc_inject_failures(0, 1);
  EXPECT_EQ(title::arc_guard_construct({0.0f, 0.0f}), nullptr);
}

}  // namespace
}  // namespace prismora::test
