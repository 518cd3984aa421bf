// SpinHomer and Dodger: the spin and its mirroring, the speed relaxation, the dodge's threat
// ranges and direction, the chase and weave, the roll, and every direction that would divide by
// a zero length.
#include <cmath>

#include "foundation/random.h"
#include "objects/player/bullet.h"
#include "objects/enemies/dodger.h"
#include "objects/player/player.h"
#include "objects/enemies/spin_homer.h"
#include "foundation/mat4.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

class HomersTest : public ActorTest {
 protected:
  // Each test starts from one seed, whatever ran before it.
  void SetUp() override {
    // The base set-up runs first, so the seed set afterwards holds whatever the base did with the
    // generator.
    ActorTest::SetUp();
    title::rng_seed(title::game_rng, 5150);
  }
  static float Speed(const title::Point2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
  static bool Finite(const title::Point2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
};

// One call closes a fixed fraction of the gap to the cruising speed. The first two rows have
// speeds 500 and 10, one on each side of it; in the third the gap is 0, so the speed stays.
TEST_F(HomersTest, SpinHomerSpeedRelaxesByTheFractionFromAboveAndBelow) {
  struct Case {
    const char* what;
    title::Point2 v;
  };
  const Case cases[] = {
      {"above the cruising speed", {300.0f, 400.0f}},
      {"below it", {-6.0f, 8.0f}},
      {"at it", {title::spin_homer_cruise_speed, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::Point2 v = c.v;
    const float s = Speed(c.v);
    title::spin_homer_relax_speed(v);
    const float expected = s + (title::spin_homer_cruise_speed - s) * title::spin_homer_speed_relax;
    EXPECT_NEAR(Speed(v), expected, 1e-3f);
    // The direction stays.
    EXPECT_NEAR(v.x * c.v.y - v.y * c.v.x, 0.0f, 1e-2f);
    // The cross product above shows the two vectors are parallel, which a reversed one would be
    // too; the dot product rules the reversal out.
    EXPECT_GE(v.x * c.v.x + v.y * c.v.y, 0.0f);
  }
}

// With 10000 draws the standard error of the share is at most 0.005, so the tolerance of 0.02 is
// at least four times that.
TEST_F(HomersTest, SpinHomerMirroredShareFollowsTheChance) {
  title::rng_seed(title::game_rng, 1234);
  constexpr int kCount = 10000;
  int mirrored = 0;
  for (int i = 0; i < kCount; ++i) {
    auto* h = title::world_alloc<title::SpinHomer>(title::Point2{0.0f, 0.0f});
    ASSERT_NE(h, nullptr);
    // The sign marks mirroring and the magnitude is checked separately: it lies from the minimum
    // up to, but not including, minimum plus range.
    ASSERT_GE(std::fabs(h->spin), title::spin_homer_spin_min);
    ASSERT_LT(std::fabs(h->spin), title::spin_homer_spin_min + title::spin_homer_spin_range);
    if (h->spin < 0.0f) {
      ++mirrored;
      EXPECT_EQ(h->size.x, -title::spin_homer_size) << "a mirrored one is drawn flipped";
    } else {
      EXPECT_EQ(h->size.x, title::spin_homer_size);
    }
    // Removes each one before the next is made, so 10000 objects do not pile up in the world.
    h->destroy(true);
  }
  const double share = static_cast<double>(mirrored) / kCount;
  // The constant is the chance of a positive spin, so negative ones make up the rest: a chance of
  // 0.75 would give a mirrored share of 0.25.
  EXPECT_NEAR(share, 1.0 - title::spin_homer_mirror_chance, 0.02);
}

TEST_F(HomersTest, SpinHomerLaunchesTowardItsTargetPlusAKick) {
  // No player: only the kick, within the launch square.
  auto* alone = title::world_alloc<title::SpinHomer>(title::Point2{0.0f, 0.0f});
  EXPECT_LE(std::fabs(alone->velocity.x), title::spin_homer_launch_speed);
  EXPECT_LE(std::fabs(alone->velocity.y), title::spin_homer_launch_speed);
  // A player far to the right: the launch term dominates on average; check it is the mean.
  Ship(400.0f, 0.0f);
  double sum_x = 0.0;
  constexpr int kCount = 400;
  for (int i = 0; i < kCount; ++i) {
    auto* h = title::world_alloc<title::SpinHomer>(title::Point2{0.0f, 0.0f});
    // The kick has no preferred side and averages out, leaving the launch term. If it is spread
    // evenly over plus or minus the launch speed, the mean of 400 strays by about 0.03 of that
    // speed, well inside the 0.15 allowed.
    sum_x += h->velocity.x;
    h->destroy(true);
  }
  EXPECT_NEAR(sum_x / kCount, title::spin_homer_launch_speed, 0.15 * title::spin_homer_launch_speed);
}

TEST_F(HomersTest, SpinHomerSpinsAndLeansMirroredOnlyWhenSpinIsPositive) {
  auto* h = title::world_alloc<title::SpinHomer>(title::Point2{10.0f, 20.0f});
  h->flags &= ~title::kFlagAppearing;
  const float angle = h->angle;
  h->update();
  // The spin is a step added per update, not a rate multiplied by the frame time.
  EXPECT_FLOAT_EQ(h->angle, angle + h->spin);
  // The transform: a point on the shape's x axis lands mirrored while spin > 0; y is untouched.
  h->velocity = {30.0f, 0.0f};
  // Position, velocity and angle are the same for both matrices, so the sign of the spin is the
  // one difference between them.
  h->angle = 0.0f;
  const title::Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
  title::Mat4 plus, minus;
  h->spin = 0.07f;
  title::spin_homer_transform(plus, *h, up);
  h->spin = -0.07f;
  title::spin_homer_transform(minus, *h, up);
  for (int i = 0; i < 4; ++i) {
    // Row 0 is where the shape's x axis lands; negating it flips the shape, while row 1, the y
    // axis, must match.
    EXPECT_FLOAT_EQ(plus.m[i], -minus.m[i]) << "row 0, element " << i;
    EXPECT_FLOAT_EQ(plus.m[4 + i], minus.m[4 + i]) << "row 1, element " << i;
  }
  // Elements 12 and 13 hold the translation. They still equal the starting position, so a direct
  // update() call did not move the object.
  EXPECT_FLOAT_EQ(plus.m[12], 10.0f);
  EXPECT_FLOAT_EQ(plus.m[13], 20.0f);
  EXPECT_TRUE(title::mat4_is_finite(plus));
  // At rest it still has a forward (straight out of the plane), so the frame stays finite.
  h->velocity = {0.0f, 0.0f};
  title::spin_homer_transform(plus, *h, up);
  EXPECT_TRUE(title::mat4_is_finite(plus));
}

// At exactly the high limit the square root still applies, and at exactly the low limit the
// strength is already 0. For a threat of 1.0 the expected value is 1 - (1 - high) × falloff, not
// the square root.
TEST_F(HomersTest, DodgerThreatBoundariesMeetStrictly) {
  struct Case {
    const char* what;
    float threat;
    float strength;
  };
  const float high = title::dodger_threat_high;
  const float low = title::dodger_threat_low;
  const Case cases[] = {
      {"exactly high takes the square root", high, static_cast<float>(std::sqrt(double{high}))},
      {"exactly low gives none", low, 0.0f},
      {"below low", low * 0.5f, 0.0f},
      {"between", 0.5f * (low + high), static_cast<float>(std::sqrt(0.5 * (low + high)))},
      {"above high falls off", 1.0f, 1.0f - (1.0f - high) * title::dodger_threat_falloff},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(title::dodger_strength(c.threat), c.strength) << c.what;
}

TEST_F(HomersTest, DodgeDirectionAndEveryMendedDivisorAreFinite) {
  const title::Point2 at{100.0f, 50.0f};
  struct Case {
    const char* what;
    title::Point2 shot, velocity;
    title::Point2 direction;
    float threat;  // the F the strength is taken of; < 0: no dodge at all
  };
  // The expected threat is the scale times one plus the cosine between the shot's velocity and the
  // line to the Dodger: 2 head-on, 1 across, 0 flying away. In the first row the line is (60, 0)
  // and the velocity (300, 0), so the cosine is 1.
  const float top = 2.0f * title::dodger_threat_scale;
  const float across = title::dodger_threat_scale;
  const Case cases[] = {
      {"flying straight at it from the left", {40.0f, 50.0f}, {300.0f, 0.0f}, {1.0f, 0.0f}, top},
      {"flying straight away", {40.0f, 50.0f}, {-300.0f, 0.0f}, {1.0f, 0.0f}, 0.0f},
      {"flying across", {100.0f, 0.0f}, {300.0f, 0.0f}, {0.0f, 1.0f}, across},
      {"at rest beside it: scores as across", {100.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, across},
      {"on the centre, moving: a sidestep across its path", at, {0.0f, 300.0f}, {-1.0f, 0.0f}, top},
      {"on the centre and at rest: none", at, {0.0f, 0.0f}, {0.0f, 0.0f}, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const title::DodgeAnswer a = title::dodger_dodge_for(at, c.shot, c.velocity);
    ASSERT_TRUE(Finite(a.direction) && std::isfinite(a.strength));
    EXPECT_FLOAT_EQ(a.direction.x, c.direction.x);
    EXPECT_FLOAT_EQ(a.direction.y, c.direction.y);
    // A row with a negative threat expects a plain 0, without going through the strength curve.
    EXPECT_FLOAT_EQ(a.strength, c.threat < 0.0f ? 0.0f : title::dodger_strength(c.threat));
  }
}

TEST_F(HomersTest, SpinHomerMendedDivisorsStayFinite) {
  // The player sits exactly on the SpinHomer: no launch or pull direction, the kicks stay.
  Ship(0.0f, 0.0f);
  auto* h = title::world_alloc<title::SpinHomer>(title::Point2{0.0f, 0.0f});
  ASSERT_TRUE(Finite(h->velocity));
  // With no direction to the player the launch term drops out, so the same bound holds as without
  // a player.
  EXPECT_LE(std::fabs(h->velocity.x), title::spin_homer_launch_speed);
  // Puts it back exactly on the player, so that the pull in update() also meets a zero distance.
  h->position = {0.0f, 0.0f};
  h->update();
  EXPECT_TRUE(Finite(h->velocity));
  // At rest the relaxation keeps the velocity.
  title::Point2 rest{0.0f, 0.0f};
  title::spin_homer_relax_speed(rest);
  EXPECT_EQ(rest.x, 0.0f);
  EXPECT_EQ(rest.y, 0.0f);
}

TEST_F(HomersTest, DodgerDodgesAShotFlyingAtItButWithinTheNearDistanceNeitherChasesNorWeaves) {
  auto* d = title::world_alloc<title::Dodger>(title::Point2{100.0f, 0.0f});
  d->flags &= ~title::kFlagAppearing;
  Ship(100.0f, 5.0f);  // within the near distance
  title::Bullet* b = title::bullet_spawn({0.0f, 0.0f}, {0.0f, 0.0f}, title::kBulletSide, 1, 0.0f,
                                         300.0f);
  ASSERT_NE(b, nullptr);
  // The exact zero in velocity.y below depends on the shot flying along the Dodger's own line, so
  // a sideways offset from spawning must stop the test here.
  ASSERT_EQ(b->position.y, 0.0f);
  d->update();
  const float j = title::dodger_strength(2.0f * title::dodger_threat_scale);
  // The Dodger starts at rest, so one update gives the dodge push alone, multiplied by the damping
  // afterwards. A shot flying straight at it has a threat of twice the scale.
  EXPECT_FLOAT_EQ(d->velocity.x, title::dodger_dodge_accel * j * title::dodger_damping)
      << "pushed straight away from the shot, then damped";
  EXPECT_EQ(d->velocity.y, 0.0f) << "no weave within the near distance";
  EXPECT_GT(d->steer_timer, 0.0f) << "the weave timer still runs";
}

TEST_F(HomersTest, DodgerChasesAndWeavesAcrossTheLineToItsTarget) {
  auto* d = title::world_alloc<title::Dodger>(title::Point2{0.0f, 0.0f});
  Ship(200.0f, 0.0f);
  EXPECT_EQ(d->steer_timer, 0.0f);
  d->update();
  // The first update with a target draws an offset and a timer in [interval, 2 x interval).
  EXPECT_GE(d->steer_timer, title::dodger_offset_interval);
  EXPECT_LT(d->steer_timer, 2.0f * title::dodger_offset_interval + 1e-6f);
  EXPECT_LE(std::fabs(d->steer_offset), title::dodger_offset_range);
  // The target lies along +x, so the chase is all in x and the weave all in y, with damping
  // applied to both after they are added.
  EXPECT_FLOAT_EQ(d->velocity.x, title::dodger_accel * title::dodger_damping);
  // The weave runs at right angles to the line to the target: for the line (1, 0) a positive
  // offset pushes toward -y.
  EXPECT_FLOAT_EQ(d->velocity.y, -d->steer_offset * title::dodger_damping);
}

TEST_F(HomersTest, DodgerWithoutATargetKeepsItsVelocityAndRollsWithItsSpeedSquared) {
  struct Case {
    const char* what;
    title::Point2 v;
    float roll;
  };
  // The expected roll uses the same frame time as update(). At 1/60, speed 60 covers 1 unit a
  // frame and speed 120 covers 2, so the squares are 1 and 4.
  const float dt = title::frame_time;
  const Case cases[] = {
      {"at rest: no roll", {0.0f, 0.0f}, 0.0f},
      {"moving", {60.0f, 0.0f}, title::dodger_roll * (60.0f * dt) * (60.0f * dt)},
      {"twice as fast: four times the roll", {0.0f, -120.0f},
       title::dodger_roll * (120.0f * dt) * (120.0f * dt)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* d = title::world_alloc<title::Dodger>(title::Point2{0.0f, 0.0f});
    d->velocity = c.v;
    d->update();
    // Exact equality shows that damping, like chase and weave, is skipped without a target.
    EXPECT_EQ(d->velocity.x, c.v.x);
    EXPECT_EQ(d->velocity.y, c.v.y);
    EXPECT_EQ(d->steer_timer, 0.0f) << "the weave timer stands still";
    // The last row moves toward -y yet expects a positive roll: squaring the speed drops its
    // direction.
    EXPECT_NEAR(d->angle, c.roll, 1e-6f);
    d->destroy(true);
  }
}

}  // namespace
}  // namespace prismora::test
