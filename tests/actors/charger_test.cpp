// Charger: which shots kill it and which are deflected, what a deflection does (push, flash, steer
// pause, facing kick, the shared throttled cue), the aim / charge / halt cycle with its wall
// contacts, its outline and its list membership.
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/enemies/charger.h"
#include "objects/player/player.h"
#include "objects/type_ids.h"
#include "objects/enemy_count.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using title::Charger;
using title::Point2;

class ChargerTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // The charge delay is drawn at random, so a fixed seed keeps the runs alike.
    title::rng_seed(title::game_rng, 5150);
    // The throttle is a global shared by all Chargers. Without a fresh one, a cue from an earlier
    // test could silence the first deflection of this one.
    title::charger_deflect_cue = title::CueThrottle{};
  }
  // A Charger at `at`, done appearing, facing `angle`.
  static Charger* Awake(Point2 at, float angle) {
    Charger* c = title::world_alloc<Charger>(at);
    c->flags &= ~title::kFlagAppearing;
    // Set after the construction, so that it replaces whatever facing the constructor chose.
    c->angle = angle;
    return c;
  }
};

// With its angle at minus the rear offset, the rear points along +x exactly.
constexpr float kRearAlongX = -title::charger_rear_offset;

// A projectile kills only if it lies within the rear arc and is also moving toward the Charger;
// failing either, it is deflected. Bombs, touches and sweeps kill from any direction, which is why
// their rows come from the front at rest.
TEST_F(ChargerTest, OnlyAShotFromBehindFlyingTowardItKills) {
  struct Case {
    const char* what;
    float direction;  // of the shot seen from the Charger; its rear points along 0
    Point2 velocity;
    int32_t cause;
    bool kills;
  };
  // The rows at arc - 0.001 and at arc itself sit on either side of a strict comparison. They only
  // work because the rear is at exactly 0, so no rounding shifts the edge.
  const float arc = title::charger_arc_half_width;
  const Case cases[] = {
      {"straight behind, flying toward it", 0.0f, {-600.0f, 0.0f}, title::kCauseProjectile, true},
      {"straight behind, flying away (passed it)", 0.0f, {600.0f, 0.0f}, title::kCauseProjectile,
       false},
      {"straight ahead, flying toward it", 3.0f, {600.0f, 0.0f}, title::kCauseProjectile, false},
      {"from the side", 1.3f, {-160.0f, -580.0f}, title::kCauseProjectile, false},
      {"just inside the rear arc", arc - 1e-3f, {-600.0f, -100.0f}, title::kCauseProjectile,
       true},
      {"on the arc's edge (the test is strict)", arc, {-600.0f, -100.0f}, title::kCauseProjectile,
       false},
      {"behind but at rest", 0.0f, {0.0f, 0.0f}, title::kCauseProjectile, false},
      {"a bomb from the front", 3.0f, {0.0f, 0.0f}, title::kCauseBomb, true},
      {"a touch from the front", 3.0f, {0.0f, 0.0f}, title::kCauseContact, true},
      {"a sweep", 3.0f, {0.0f, 0.0f}, title::kCauseSwept, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Charger* charger = Awake({0.0f, 0.0f}, kRearAlongX);
    auto* shot = MakeSource(PointAtAngle(c.direction, 40.0f), c.velocity);
    charger->hit({shot, nullptr, c.cause});
    EXPECT_EQ(charger->dead(), c.kills);
    // The flash is the visible mark of a deflection; a kill leaves it at zero.
    EXPECT_EQ(charger->flash, c.kills ? 0.0f : 1.0f) << "a deflected shot makes it flash";
    title::objects_delete_all();
  }
}

TEST_F(ChargerTest, AKillFromBehindTakesTheFullKillSequence) {
  // Has to come before the hit, so that the kill cue is recorded when it is played.
  RecordObjectCues();
  Charger* charger = Awake({0.0f, 0.0f}, kRearAlongX);
  // Read after the construction, so it includes this Charger.
  const int32_t counted = title::active_enemy_count;
  auto* shot = MakeSource({40.0f, 0.0f}, {-600.0f, 0.0f});
  charger->hit({shot, nullptr, title::kCauseProjectile});
  EXPECT_TRUE(charger->dead());
  EXPECT_EQ(ObjectListSize(title::kListKillMarkers), 1);
  EXPECT_EQ(CueCount(title::kCueEnemyKill), 1);
  // The count is checked once the deferred deletion has run, when the Charger is fully gone.
  title::objects_delete_deferred();
  EXPECT_EQ(title::active_enemy_count, counted - 1);
}

TEST_F(ChargerTest, ADeflectedShotPushesAlongTheShotAndPausesTheSteering) {
  Charger* charger = Awake({0.0f, 0.0f}, 0.0f);
  // From straight ahead at the centre: no side, so the push is the shot's velocity.
  auto* shot = MakeSource({40.0f, 0.0f}, {-600.0f, 0.0f});
  charger->hit({shot, nullptr, title::kCauseProjectile});
  ASSERT_FALSE(charger->dead());
  // With no sideways part, the push is the shot's velocity times the push factor, added to a
  // Charger at rest.
  EXPECT_FLOAT_EQ(charger->velocity.x, -600.0f * title::charger_deflect_push.value);
  EXPECT_EQ(charger->velocity.y, 0.0f);
  EXPECT_EQ(charger->steer_pause, title::charger_deflect_pause.value);
  EXPECT_EQ(charger->angle, 0.0f) << "no target: the facing is not kicked";
  // The pause holds the charge's steering and runs down by the frame time.
  Ship(0.0f, 300.0f);
  // The ship was added only after the hit, because with a target the deflection would also have
  // turned the facing. It now stands a quarter turn off, so a charging Charger would steer toward
  // it if the pause did not hold.
  charger->state = Charger::kCharging;
  charger->update();
  EXPECT_EQ(charger->angle, 0.0f);
  EXPECT_FLOAT_EQ(charger->steer_pause, title::charger_deflect_pause.value - title::frame_time);
}

TEST_F(ChargerTest, ADeflectionKicksTheFacingAwayFromItsAimLessTheFartherOffItIs) {
  Ship(0.0f, 300.0f);  // straight "up" from the Charger: the aim is +pi/2
  // The push factor is a shared tuning value, so it is saved here and put back at the end for the
  // tests that follow.
  const float saved_push = title::charger_deflect_push.value;
  title::charger_deflect_push.value = 0.0f;  // at rest, the aim is the ship itself
  struct Case {
    const char* what;
    float angle;
    float kick_sign;
  };
  const Case cases[] = {
      {"aim to its left: knocked right", 1.0f, -1.0f},
      {"aim to its right: knocked left", 2.0f, 1.0f},
      {"far off its aim: a smaller kick", -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Charger* charger = Awake({0.0f, 0.0f}, c.angle);
    // The shot starts 40 units straight ahead and flies at the centre, so it is deflected whatever
    // the facing in the row.
    auto* shot = MakeSource(PointAtAngle(c.angle, 40.0f),
                            {-600.0f * std::cos(c.angle), -600.0f * std::sin(c.angle)});
    charger->hit({shot, nullptr, title::kCauseProjectile});
    ASSERT_FALSE(charger->dead());
    // The kick is its base value over 1 + e x falloff, with e the angle off the aim. For facings
    // of 1.0, 2.0 and -1.0, e is about 0.57, 0.43 and 2.57, so the last kick is the smallest. It
    // turns the Charger further away from the aim.
    const float e = std::fabs(1.5707964f - c.angle);
    const float k = title::charger_deflect_kick.value /
                    (1.0f + e * title::charger_deflect_kick_falloff.value);
    EXPECT_NEAR(charger->angle, c.angle + c.kick_sign * k, 1e-5f);
    title::objects_delete_all();
    // The clean-up took the ship too, and without a target there would be no kick to measure.
    Ship(0.0f, 300.0f);
  }
  title::charger_deflect_push.value = saved_push;
}

TEST_F(ChargerTest, AnOffCentreDeflectionPushesToTheSideOfTheHit) {
  struct Case {
    const char* what;
    float shot_y;  // the shot flies along -x past the centre at this height
    // The Charger moves away from the side it was struck on: a shot passing at +10 gives a
    // negative y velocity, so the product with this sign is positive in both rows.
    float side_sign;
  };
  const Case cases[] = {{"struck above the centre", 10.0f, -1.0f},
                        {"struck below the centre", -10.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Charger* charger = Awake({0.0f, 0.0f}, 0.0f);  // facing the shot: deflected
    auto* shot = MakeSource({30.0f, c.shot_y}, {-600.0f, 0.0f});
    charger->hit({shot, nullptr, title::kCauseProjectile});
    EXPECT_LT(charger->velocity.x, 0.0f) << "along the shot";
    EXPECT_GT(charger->velocity.y * c.side_sign, 0.0f) << "and off to one side";
    title::objects_delete_all();
  }
}

TEST_F(ChargerTest, DeflectSoundsOfAllChargersShareOneThrottleAcrossTheTickWrap) {
  struct Step {
    uint32_t tick;
    bool plays;
  };
  // The throttle opens again after 35 ms, and the elapsed time must be taken in unsigned
  // arithmetic: 0x13 - 0xFFFFFFF0 wraps to 35. It counts from the last cue that played. Counted
  // from the silent deflection at tick 0x04, only 15 ms would have passed at 0x13 and the cue
  // would stay silent.
  const Step steps[] = {{0xFFFFFFF0u, true},  // the first deflection
                        {0xFFFFFFF0u + 20u, false},
                        {0x00000012u, false},  // 34 ms later, across the wrap
                        {0x00000013u, true},   // 35 ms
                        {0x00000014u, false}};
  Charger* first = Awake({0.0f, 0.0f}, 0.0f);
  Charger* second = Awake({200.0f, 0.0f}, 0.0f);
  int expected = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    Record().tick = steps[i].tick;
    // The deflections alternate between the two, so the second Charger is silenced by a cue the
    // first one caused, and the other way round.
    Charger* c = i % 2 == 0 ? first : second;
    auto* shot = MakeSource({c->position.x + 30.0f, 0.0f}, {-600.0f, 0.0f});
    c->hit({shot, nullptr, title::kCauseProjectile});
    if (steps[i].plays) ++expected;
    // The expected number is a running total, so a silent step must leave it unchanged.
    EXPECT_EQ(CueCount(title::kCueWallContact), expected);
  }
}

TEST_F(ChargerTest, AimsChargesWithCueAndThrustInOneUpdateThenHaltsWhenItLosesItsAim) {
  title::Player* ship = Ship(300.0f, 0.0f);
  Charger* charger = Awake({0.0f, 0.0f}, 0.0f);  // already facing the ship
  const float delay = charger->charge_delay;
  // The delay is a random value from one to two times the base.
  ASSERT_GE(delay, title::charger_delay_base);
  ASSERT_LT(delay, 2.0f * title::charger_delay_base);
  int updates = 0;
  while (charger->state == Charger::kAiming && updates < 1000) {
    charger->update();
    ++updates;
  }
  ASSERT_EQ(charger->state, Charger::kCharging);
  // The charge starts once the facing time has passed the delay, so the count may be a frame over.
  // The extra 0.01 allows for rounding in the summed time.
  EXPECT_NEAR(static_cast<float>(updates) * title::frame_time, delay, title::frame_time * 1.01f)
      << "the facing time must exceed the delay";
  EXPECT_EQ(CueCount(title::kCueChargerCharge), 1);
  // The Charger was at rest while aiming, so this value means exactly one thrust, followed by one
  // damping. Thrust starting a frame later would leave zero here.
  EXPECT_FLOAT_EQ(charger->velocity.x, title::charger_thrust.value * title::charger_damping)
      << "the thrust comes in the update the charge begins";
  // The ship moves behind it: more than a radian off aim for longer than the lost time.
  ship->position = {-300.0f, 0.0f};
  // Without this the Charger would turn to follow the ship and regain its aim before the lost time
  // ran out.
  charger->steer_pause = 1e9f;  // keep the facing where it is
  int lost = 0;
  while (charger->state == Charger::kCharging && lost < 1000) {
    charger->update();
    ++lost;
  }
  EXPECT_EQ(charger->state, Charger::kHalted);
  // Being off aim has to last this long before the charge is given up; a brief loss does not end
  // it.
  EXPECT_NEAR(static_cast<float>(lost) * title::frame_time, title::charger_lost_time,
              title::frame_time * 1.01f);
  // Halted for a second, then aiming again with a new delay.
  int halted = 0;
  while (charger->state == Charger::kHalted && halted < 1000) {
    charger->update();
    ++halted;
  }
  EXPECT_EQ(charger->state, Charger::kAiming);
  EXPECT_NEAR(static_cast<float>(halted) * title::frame_time, title::charger_halt_time,
              title::frame_time * 1.01f);
  EXPECT_GE(charger->charge_delay, title::charger_delay_base);
  EXPECT_LE(charger->charge_delay, 2.0f * title::charger_delay_base);
}

TEST_F(ChargerTest, WithoutATargetItNeitherTurnsNorCountsItsFacingTime) {
  Charger* charger = Awake({0.0f, 0.0f}, 0.5f);
  charger->velocity = {100.0f, 0.0f};
  // Two seconds of updates. The state timer must stay at zero, or the facing time would build up
  // and start a charge with nothing to charge at.
  for (int i = 0; i < 120; ++i) charger->update();
  EXPECT_EQ(charger->angle, 0.5f);
  EXPECT_EQ(charger->state, Charger::kAiming);
  EXPECT_EQ(charger->state_timer, 0.0f);
  EXPECT_LT(charger->velocity.x, 100.0f) << "damping still runs";
}

TEST_F(ChargerTest, OnlyAHeadOnWallContactWhileChargingHaltsIt) {
  struct Case {
    const char* what;
    uint32_t state;
    float angle;  // the wall's inward normal is +x (a wall on the left)
    uint32_t after;
  };
  // A facing of pi points straight against the normal, which is a head-on contact. A facing of
  // pi/2 is at right angles to it, so the Charger slides along the wall and keeps charging.
  const Case cases[] = {
      {"charging into the wall", Charger::kCharging, 3.1415927f, Charger::kHalted},
      {"charging along the wall", Charger::kCharging, 1.5707964f, Charger::kCharging},
      {"aiming into the wall", Charger::kAiming, 3.1415927f, Charger::kAiming},
      {"halted facing the wall", Charger::kHalted, 3.1415927f, Charger::kHalted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Charger* charger = Awake({0.0f, 0.0f}, c.angle);
    charger->state = c.state;
    // A value that is neither zero nor a full phase, so a reset can be told from no change.
    charger->state_timer = 0.25f;
    charger->velocity = {-200.0f, 50.0f};
    charger->wall_contact({1.0f, 0.0f});
    EXPECT_EQ(charger->state, c.after);
    // The timer restarts only when the state changes. A Charger that is already halted keeps its
    // 0.25, so touching the wall again does not make the halt longer.
    EXPECT_EQ(charger->state_timer, c.after == c.state ? 0.25f : 0.0f);
    // Reflection takes away twice the part along the normal: -200 + 400 = 200, while the 50 along
    // the wall is kept.
    EXPECT_EQ(charger->velocity.x, 200.0f) << "every contact reflects";
    EXPECT_EQ(charger->velocity.y, 50.0f);
    title::objects_delete_all();
  }
}

TEST_F(ChargerTest, OutlineIsTheScaledDataWithoutEmptySegments) {
  Charger* a = Awake({0.0f, 0.0f}, 0.0f);
  Charger* b = Awake({100.0f, 0.0f}, 0.0f);
  // Compares the pointers, so both Chargers must share one table instead of each holding a copy.
  EXPECT_EQ(a->outline, b->outline);
  ASSERT_EQ(a->outline_count, title::kChargerOutlinePoints);
  // The points are stored in pairs, one pair to a segment, so the loop visits each segment's start
  // and compares it with its end.
  for (int32_t i = 0; i < a->outline_count; i += 2) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a->outline[i].x, title::charger_outline_data[i].x * title::charger_outline_scale);
    EXPECT_FALSE(a->outline[i].x == a->outline[i + 1].x && a->outline[i].y == a->outline[i + 1].y)
        << "no zero-length segment";
  }
}

TEST_F(ChargerTest, StaysInTheChargerListUntilDestroyed) {
  Charger* a = Awake({0.0f, 0.0f}, 0.0f);
  Awake({100.0f, 0.0f}, 0.0f);
  EXPECT_EQ(ObjectListSize(title::kListChargers), 2);
  a->kill({a, nullptr, title::kCauseBomb});
  // The kill only marks the Charger dead. The list is checked after the deferred deletion has
  // destroyed it, and the other Charger must still be in it.
  title::objects_delete_deferred();
  EXPECT_EQ(ObjectListSize(title::kListChargers), 1);
  title::delete_all_chargers();
  // The list is empty straight after the call, with no deferred deletion needed in between.
  EXPECT_EQ(ObjectListSize(title::kListChargers), 0);
}

TEST_F(ChargerTest, SpawnConstructorBuildsOneOrNone) {
  title::GameObject* c = title::charger_construct({10.0f, 20.0f});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type_id, title::kTypeCharger);
  // The next allocation is made to fail, and the constructor function must then return null
  // instead of an object.
  title::world_alloc_inject_failures(0, 1);
  EXPECT_EQ(title::charger_construct({10.0f, 20.0f}), nullptr);
}

}  // namespace
}  // namespace prismora::test
