// KnockbackBlob and SpiralOrbiter: the blob's knock (straight, sideways, from a source on its
// centre or at rest), that only a kill ends it and it never counts, its growing pull and kicks;
// the orbiter's spiral around the lead player, its floor radius and its stillness without one.
#include <cmath>

#include "foundation/random.h"
#include "objects/enemies/knock_push.h"
#include "objects/enemies/knockback_blob.h"
#include "objects/player/player.h"
#include "objects/enemies/spiral_orbiter.h"
#include "objects/type_ids.h"
#include "objects/enemy_count.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using title::KnockbackBlob;
using title::Point2;
using title::SpiralOrbiter;

class BlobOrbiterTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // A fixed seed makes the random kicks and timers the same on each run.
    title::rng_seed(title::game_rng, 5150);
  }
  static KnockbackBlob* AwakeBlob(Point2 at) {
    KnockbackBlob* b = title::world_alloc<KnockbackBlob>(at);
    // Clearing the flag by hand skips the appearing phase, so the first update already hunts.
    b->flags &= ~title::kFlagAppearing;
    return b;
  }
  static SpiralOrbiter* AwakeOrbiter(Point2 at) {
    SpiralOrbiter* o = title::world_alloc<SpiralOrbiter>(at);
    o->flags &= ~title::kFlagAppearing;
    return o;
  }
  // Rejects both infinity and NaN, which is what normalising a zero-length direction would put
  // into a velocity.
  static bool Finite(const Point2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
};

TEST_F(BlobOrbiterTest, KnockPushFollowsTheSourceAndTurnsOffCentreHitsSideways) {
  const float turn = title::knockback_blob_push_turn;
  struct Case {
    const char* what;
    Point2 source;  // the struck centre is the origin
    Point2 velocity;
    Point2 expected;
  };
  // Struck 30 units off the centre line by a shot along +x: s = turn x (u.x n.y - n.x u.y).
  const float off = 30.0f / std::sqrt(40.0f * 40.0f + 30.0f * 30.0f);
  // The off-centre rows are 30 / 50 = 0.6 off the line. With a turn of t, the row below the centre
  // expects 500 x (1 - 0.6t) along x and 300t along y. The row above it flips both signs, so its x
  // part grows instead of shrinking.
  const Case cases[] = {
      {"dead centre: along the shot", {-40.0f, 0.0f}, {500.0f, 0.0f}, {500.0f, 0.0f}},
      {"passing below the centre", {-40.0f, -30.0f}, {500.0f, 0.0f},
       {500.0f * (1.0f - turn * off), 500.0f * turn * off}},
      {"passing above the centre", {-40.0f, 30.0f}, {500.0f, 0.0f},
       {500.0f * (1.0f + turn * off), -500.0f * turn * off}},
      {"a source at rest pushes nothing", {-40.0f, 10.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
      {"a source on the centre pushes along its velocity", {0.0f, 0.0f}, {0.0f, 300.0f},
       {0.0f, 300.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Point2 p = title::knock_push({0.0f, 0.0f}, c.source, c.velocity, turn);
    EXPECT_NEAR(p.x, c.expected.x, 1e-2f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-2f);
  }
}

TEST_F(BlobOrbiterTest, BlobHitsOnlyKnockItWhateverTheCause) {
  // The same two hits are repeated for each cause, to show that the cause does not change the
  // outcome.
  const int32_t causes[] = {title::kCauseProjectile, title::kCauseBomb, title::kCauseContact,
                            title::kCauseChain};
  for (const int32_t cause : causes) {
    SCOPED_TRACE(cause);
    KnockbackBlob* blob = AwakeBlob({0.0f, 0.0f});
    auto* shot = MakeSource({-40.0f, 0.0f}, {500.0f, 0.0f});
    blob->hit({shot, nullptr, cause});
    EXPECT_FALSE(blob->dead());
    // The shot's line runs through the blob's centre, so there is no sideways part and the knock
    // is 500 times the push factor along x.
    EXPECT_FLOAT_EQ(blob->velocity.x, 500.0f * title::knockback_push.value);
    EXPECT_EQ(blob->velocity.y, 0.0f);
    // A blast on its centre, at rest, leaves it finite and unmoved.
    auto* blast = MakeSource({0.0f, 0.0f}, {0.0f, 0.0f}, title::kTypeBlast);
    blob->hit({blast, nullptr, cause});
    EXPECT_TRUE(Finite(blob->velocity));
    // The first knock is still there unchanged, so the hit from a source at rest neither replaced
    // it nor added to it.
    EXPECT_FLOAT_EQ(blob->velocity.x, 500.0f * title::knockback_push.value);
    title::objects_delete_all();
  }
}

TEST_F(BlobOrbiterTest, BlobIsNeverCountedAndAKillEndsIt) {
  // Taken before the blob exists, so that a count added by its construction would show.
  const int32_t before = title::active_enemy_count;
  KnockbackBlob* blob = AwakeBlob({0.0f, 0.0f});
  EXPECT_EQ(blob->flags & title::kFlagCounted, 0u);
  EXPECT_EQ(title::active_enemy_count, before);
  blob->kill({blob, nullptr, title::kCauseBomb});
  EXPECT_TRUE(blob->dead());
  // The count is compared again after the deferred deletion, so a decrement made either at the
  // kill or at the destruction would be noticed.
  title::objects_delete_deferred();
  EXPECT_EQ(title::active_enemy_count, before);
}

TEST_F(BlobOrbiterTest, BlobOutlineIsASpikedRingBuiltOnce) {
  AwakeBlob({0.0f, 0.0f});
  ASSERT_EQ(title::knockback_blob_outline_built, 1);
  // The outline is one global table that all blobs point to. The first point is saved here and put
  // back before the radius checks below, which would otherwise read 123, 456 as a point of the
  // ring.
  const Point2 first = title::knockback_blob_outline[0];
  title::knockback_blob_outline[0] = {123.0f, 456.0f};  // a rebuild would overwrite this
  KnockbackBlob* second = AwakeBlob({50.0f, 0.0f});
  EXPECT_EQ(title::knockback_blob_outline[0].x, 123.0f);
  title::knockback_blob_outline[0] = first;
  EXPECT_EQ(second->outline, title::knockback_blob_outline);
  EXPECT_EQ(second->outline_count, title::kKnockbackBlobOutlinePoints);
  // The table holds 32 edges as pairs of points, edge j running from point 2j to point 2j + 1.
  // Each fourth edge starts on a spike, j = 0, 4, ... 28, which makes eight spikes; the other
  // edges start on the rim.
  for (int32_t j = 0; j < 32; ++j) {
    SCOPED_TRACE(j);
    const Point2 v = title::knockback_blob_outline[2 * j];
    const float r = std::sqrt(v.x * v.x + v.y * v.y);
    EXPECT_NEAR(r, j % 4 == 0 ? title::knockback_blob_spike_radius : title::knockback_blob_rim_radius,
                1e-3f);
    // Each edge starts where the one before it ended.
    if (j > 0) {
      // For j = 1 this compares point 2 with point 1, the end of edge 0.
      EXPECT_EQ(v.x, title::knockback_blob_outline[2 * j - 1].x);
      EXPECT_EQ(v.y, title::knockback_blob_outline[2 * j - 1].y);
    }
  }
}

TEST_F(BlobOrbiterTest, BlobChasesHarderWithAgeAndDrawsAKickOnItsFirstHuntingUpdate) {
  // With the ship straight along +x the pull has no y part, so the y velocity below comes from the
  // kick alone.
  Ship(300.0f, 0.0f);
  struct Case {
    const char* what;
    float age;
  };
  const Case cases[] = {{"newly appeared", 0.0f}, {"ten seconds old", 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KnockbackBlob* blob = AwakeBlob({0.0f, 0.0f});
    blob->age = c.age;
    // A copy of the generator lets the test draw the same numbers the blob is about to draw
    // without using them up. It is taken after the construction and just before the update, and
    // the draws must keep the blob's order: first the kick, then the timer.
    title::MtRandom expected = title::game_rng;
    Point2 kick;
    title::rng_point_in_square(kick, expected, title::knockback_blob_kick_size);
    const float u = static_cast<float>(title::rng_next_u32(expected)) * title::k_rng_unit;
    blob->update();
    // The age is advanced before the pull is worked out, so even a newly appeared blob has one
    // frame of growth in its pull.
    const float age = c.age + title::frame_time;
    // The fused form rounds once, where a separate multiply and add would round twice.
    const float pull = std::fma(age, title::knockback_blob_pull_growth,
                                title::knockback_blob_pull_base);
    EXPECT_EQ(blob->drift.x, kick.x);
    EXPECT_EQ(blob->drift.y, kick.y);
    // The timer is one interval plus the random share u of another, and it does not lose a frame
    // in the update that sets it.
    EXPECT_FLOAT_EQ(blob->kick_timer, (u + 1.0f) * title::knockback_blob_kick_interval);
    // The blob starts at rest, so one update leaves pull plus kick, with the damping applied after
    // both.
    EXPECT_FLOAT_EQ(blob->velocity.x, (pull + kick.x) * title::knockback_blob_damping);
    EXPECT_FLOAT_EQ(blob->velocity.y, kick.y * title::knockback_blob_damping);
    title::objects_delete_all();
    // The clean-up removed the ship as well, and the next row needs a target again.
    Ship(300.0f, 0.0f);
  }
}

TEST_F(BlobOrbiterTest, BlobWithoutATargetKeepsItsVelocityDriftAndTimerButAges) {
  KnockbackBlob* blob = AwakeBlob({0.0f, 0.0f});
  blob->velocity = {40.0f, -20.0f};
  blob->drift = {1.0f, 1.0f};
  blob->kick_timer = 0.3f;
  // Sixty updates make one second. A timer of 0.3 would have run out after about 18 of them if it
  // were counting, and damping would have slowed the blob.
  for (int i = 0; i < 60; ++i) blob->update();
  EXPECT_EQ(blob->velocity.x, 40.0f);
  EXPECT_EQ(blob->velocity.y, -20.0f);
  EXPECT_EQ(blob->drift.x, 1.0f);
  EXPECT_EQ(blob->kick_timer, 0.3f);
  EXPECT_NEAR(blob->age, 1.0f, 1e-4f);
}

TEST_F(BlobOrbiterTest, OrbiterSpiralsInOnTheLeadPlayer) {
  title::Player* lead = Ship(100.0f, -50.0f);
  SpiralOrbiter* orbiter = AwakeOrbiter({-400.0f, 200.0f});
  // A velocity the orbiter has no use for, set so that the check at the end can show it is left
  // alone.
  orbiter->velocity = {30.0f, 0.0f};
  orbiter->update();
  // The first update puts it on the lead player's +x side at the start radius.
  EXPECT_FLOAT_EQ(orbiter->position.x, 100.0f + title::spiral_orbiter_start_radius);
  EXPECT_FLOAT_EQ(orbiter->position.y, -50.0f);
  // The position is worked out with the age before this frame is added: age 0 gives angle 0 and
  // the full start radius, and only then does the age move on.
  EXPECT_FLOAT_EQ(orbiter->age, title::frame_time);
  struct Case {
    const char* what;
    float age;
    float radius;
  };
  const float start = title::spiral_orbiter_start_radius;
  // The radius shrinks in a straight line with age until it meets the minimum, where it stays.
  const Case cases[] = {
      {"after five seconds", 5.0f, start * (1.0f - 5.0f * title::spiral_orbiter_shrink_rate)},
      {"long past the floor", 60.0f, title::spiral_orbiter_min_radius},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The place depends on the age and the lead player only, not on the previous place, so setting
    // the age jumps straight to that point of the spiral.
    orbiter->age = c.age;
    orbiter->update();
    const float dx = orbiter->position.x - lead->position.x;
    const float dy = orbiter->position.y - lead->position.y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radius, 1e-2f);
    const float a = c.age * title::spiral_orbiter_turn_rate;
    // With a as age times turn rate, the angle is a + growth x a x a, so the turning changes with
    // age instead of keeping an even rate.
    const double theta = a * (a * title::spiral_orbiter_turn_growth + 1.0f);
    EXPECT_NEAR(dx, static_cast<float>(std::cos(theta) * c.radius), 1e-2f);
  }
  EXPECT_EQ(orbiter->velocity.x, 30.0f) << "the velocity is never touched";
  EXPECT_EQ(orbiter->angle, 0.0f);
}

TEST_F(BlobOrbiterTest, OrbiterWithoutALeadPlayerStandsStillAndStopsAgeing) {
  SpiralOrbiter* orbiter = AwakeOrbiter({-400.0f, 200.0f});
  orbiter->age = 2.0f;
  for (int i = 0; i < 30; ++i) orbiter->update();
  EXPECT_EQ(orbiter->position.x, -400.0f);
  EXPECT_EQ(orbiter->position.y, 200.0f);
  // An age that kept running would have reached 2.5 after these 30 frames, and the spiral would
  // resume further along.
  EXPECT_EQ(orbiter->age, 2.0f);
  // A lead player appears: the spiral resumes with the age it had.
  Ship(0.0f, 0.0f);
  orbiter->update();
  const Point2 expected = title::spiral_orbiter_point({0.0f, 0.0f}, 2.0f);
  EXPECT_EQ(orbiter->position.x, expected.x);
  EXPECT_EQ(orbiter->position.y, expected.y);
}

TEST_F(BlobOrbiterTest, SpawnConstructorsBuildOneOrNone) {
  struct Case {
    const char* what;
    title::GameObject* (*construct)(const Point2&);
    title::ObjectType type_id;
  };
  const Case cases[] = {
      {"KnockbackBlob", title::knockback_blob_construct, title::kTypeKnockbackBlob},
      {"SpiralOrbiter", title::spiral_orbiter_construct, title::kTypeSpiralOrbiter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::GameObject* o = c.construct({10.0f, 20.0f});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->type_id, c.type_id);
    EXPECT_EQ(o->position.x, 10.0f);
    // Makes the very next allocation fail. The construct call below uses that failure up, so the
    // next row can allocate normally.
    title::world_alloc_inject_failures(0, 1);
    EXPECT_EQ(c.construct({10.0f, 20.0f}), nullptr);
  }
}

}  // namespace
}  // namespace prismora::test
