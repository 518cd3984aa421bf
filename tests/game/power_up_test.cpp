// The PowerUp: what construction draws, the once-per-frame touch pass (one candidate, homing,
// reach, frozen players, held targets), what a touch gives by kind, the expiry and the spin.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/type_ids.h"
#include "objects/power_ups/power_up_hooks.h"
#include "objects/power_ups/power_up.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {
namespace {

using title::Point2;
using title::PowerUp;

// Places PowerUps and players at chosen distances, runs the touch pass, a direct touch or an
// update, and checks target, velocity, the side's stock and the recorded debris. The touch pass
// chooses or keeps a target, then pulls the PowerUp towards it or collects it; collecting only
// queues the PowerUp for deletion, so dead() can be read afterwards. Random draws are checked by
// replaying them on a copy of the game's generator. Most tests begin with a PowerUp at rest, so
// that the velocity they read comes from the step under test.
class PowerUpTest : public WaveWorld {
 protected:
  void SetUp() override {
    WaveWorld::SetUp();
    // Fixes the attract range, so the reach in the touch test is the touching distance plus
    // exactly 60.
    title::power_up_attract_range.value = 60.0f;
  }
  static PowerUp* Resting(Point2 at, int32_t kind = title::kPowerUpBomb) {
    auto* p = static_cast<PowerUp*>(title::power_up_construct(at, kind));
    // Construction leaves the PowerUp appearing and drifting at random. Both are cancelled here,
    // or the exact velocity checks would depend on the draw.
    p->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    p->velocity = {0.0f, 0.0f};
    return p;
  }
  // A player with the given side, in the slot of the same number.
  static FixturePlayer* Player(Point2 at, int32_t side = 0) {
    FixturePlayer* p = MakePlayer(at);
    p->side = side;
    p->slot = side;
    return p;
  }
};

TEST_F(PowerUpTest, ConstructionDrawsTheAngleThenTheDriftAndJoinsThePowerUpList) {
  // The copy makes the same draws in the expected order, one word for the angle and then the drift
  // point. Swapping the two in construction would change both values.
  title::MtRandom expected = title::game_rng;
  const uint32_t angle_word = title::rng_next_u32(expected);
  Point2 drift{};
  title::rng_point_in_square(drift, expected, title::power_up_start_speed);

  auto* p = static_cast<PowerUp*>(title::power_up_construct({10.0f, 20.0f}, 3));
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->angle, static_cast<float>(angle_word) * title::random_word_scale *
                                title::power_up_start_angle_range);
  EXPECT_EQ(p->velocity.x, drift.x);
  EXPECT_EQ(p->velocity.y, drift.y);
  // Equal next words show that construction drew nothing beyond the angle and the drift.
  EXPECT_EQ(title::rng_next_u32(title::game_rng), title::rng_next_u32(expected));
  // All the bits of the mask must be set; other flags may be set or not.
  EXPECT_EQ(p->flags & 0x1410u, 0x1410u);
  EXPECT_EQ(p->type_id, title::kTypePowerUp);
  EXPECT_EQ(LiveMembers(title::kListPowerUps), 1);
  EXPECT_NE(p->shape.resolve(), nullptr);
  EXPECT_EQ(p->kind, 3);

  title::world_alloc_inject_failures(0, 1);
  EXPECT_EQ(title::power_up_construct({0.0f, 0.0f}, 3), nullptr);
}

TEST_F(PowerUpTest, TheSpawnCommandDrawsItsPointOnlyForAPowerUpItCanHave) {
  // A failed allocation leaves the game's sequence where it was; a made PowerUp draws its point.
  struct Case {
    const char* what;
    uint32_t failures;
    int made;
    bool drew;
  };
  const Case cases[] = {{"no memory: nothing made, nothing drawn", 1, 0, false},
                        {"made: the point and the PowerUp's own words drawn", 0, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the spawn, so that unequal next words afterwards mean the spawn has drawn. In
    // the failing row the words must be equal.
    title::MtRandom before = title::game_rng;
    title::world_alloc_inject_failures(0, c.failures);
    title::power_up_spawn(0);
    // Ends the injection before the next row, so that no failure is left waiting for a later
    // allocation.
    title::world_alloc_inject_failures(0, 0);
    EXPECT_EQ(LiveMembers(title::kListPowerUps), c.made);
    EXPECT_EQ(title::rng_next_u32(title::game_rng) != title::rng_next_u32(before), c.drew);
    title::delete_all_power_ups();
  }
}

TEST_F(PowerUpTest, TheTouchPassTakesOneCandidateByReachAndPullsOrCollects) {
  // Distances run between centres: two bodies touch below the sum of their radii, and the attract
  // range is added on top of that sum.
  const float touch = title::power_up_radius + 10.0f;  // the fixture player's radius is 10
  const float reach = touch + 60.0f;
  struct Case {
    const char* what;
    float distance;  // the player's distance along +x
    bool targeted;
    bool collected;
  };
  // Both limits are strict. At exactly reach nothing happens, at exactly touch the PowerUp is
  // taken as in reach but not collected, and one unit less crosses each limit.
  const Case cases[] = {
      {"beyond reach: left alone", reach + 1.0f, false, false},
      {"inside reach: taken and pulled", reach - 1.0f, true, false},
      {"exactly at reach: left alone (strict)", reach, false, false},
      {"touching: collected", touch - 1.0f, true, true},
      {"exactly touching: pulled, not collected (strict)", touch, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each row, so a collected bomb always shows as 4 and anything else as 3.
    title::game_state.sides[0].bombs = 3;
    Player({c.distance, 0.0f});
    PowerUp* p = Resting({0.0f, 0.0f});
    title::power_up_touch_pass();
    EXPECT_EQ(p->target != nullptr, c.targeted);
    EXPECT_EQ(p->dead(), c.collected);
    EXPECT_EQ(title::game_state.sides[0].bombs, c.collected ? 4 : 3);
    if (c.targeted && !c.collected) {
      // The PowerUp was at rest and the player is along +x, so a single pass leaves exactly the
      // pull strength in x and nothing in y.
      EXPECT_FLOAT_EQ(p->velocity.x, title::power_up_pull_strength);
      EXPECT_EQ(p->velocity.y, 0.0f);
    }
    title::objects_delete_all();
  }
}

// Freezing matters only when a new target is chosen; a target already held is checked neither for
// freeze nor for reach.
TEST_F(PowerUpTest, AHeldPlayerIsFollowedAnywhereAndAFrozenOneIsNeverNewlyTaken) {
  FixturePlayer* frozen = Player({30.0f, 0.0f});
  frozen->freeze_time = 5.0f;
  PowerUp* p = Resting({0.0f, 0.0f});
  title::power_up_touch_pass();
  EXPECT_EQ(p->target, nullptr) << "the only player is frozen";

  // Taken before the freeze: still homed on from far away, and still collected by it.
  p->target = frozen;
  // 900 is far beyond the reach, yet the target is kept and the PowerUp is still pulled to the
  // right.
  frozen->position = {900.0f, 0.0f};
  title::power_up_touch_pass();
  EXPECT_EQ(p->target, frozen);
  EXPECT_GT(p->velocity.x, 0.0f);
  frozen->position = {1.0f, 0.0f};
  title::power_up_touch_pass();
  EXPECT_TRUE(p->dead());
}

// The dying player is at distance 1, well within touching, and is still in its list because the
// deletion is deferred. Without the check for dead targets it would collect the PowerUp; instead
// the live player at 50 becomes the target.
TEST_F(PowerUpTest, AHeldPlayerAlreadyDyingIsGivenUpForTheNearestLiveOne) {
  FixturePlayer* dying = Player({1.0f, 0.0f});
  FixturePlayer* other = Player({-50.0f, 0.0f});
  PowerUp* p = Resting({0.0f, 0.0f});
  p->target = dying;
  title::object_defer_delete(dying);
  title::power_up_touch_pass();
  EXPECT_FALSE(p->dead()) << "no reward for a player being deleted";
  EXPECT_EQ(p->target, other);
}

TEST_F(PowerUpTest, WithNoCandidateTheTargetIsClearedAndOfTwoEqualPlayersTheFirstIsTaken) {
  PowerUp* p = Resting({0.0f, 0.0f});
  auto* other = MakeTarget({5.0f, 5.0f});
  p->target = other;  // not a player: the nearest live player is asked for
  title::power_up_touch_pass();
  EXPECT_EQ(p->target, nullptr);

  // Both players are 40 away, so only the order in which they were made decides.
  FixturePlayer* first = Player({-40.0f, 0.0f});
  Player({40.0f, 0.0f}, 1);
  title::power_up_touch_pass();
  EXPECT_EQ(p->target, first);
}

TEST_F(PowerUpTest, ATouchGivesByKindThenBurstsFromTheRimFacingThePlayer) {
  struct Case {
    const char* what;
    int32_t kind;
    int lives, bombs;
    float lives_flash, bombs_flash;
  };
  // The reset gives each side 3 lives and 3 bombs. A gift adds one and sets the flash of that
  // counter to 1; kind 9 changes neither but still uses up the PowerUp.
  const Case cases[] = {
      {"kind 0: a bomb", title::kPowerUpBomb, 3, 4, 0.0f, 1.0f},
      {"kind 1: a life", title::kPowerUpLife, 4, 3, 1.0f, 0.0f},
      {"another kind: nothing", 9, 3, 3, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSidesForGame();
    recorder.calls.clear();
    FixturePlayer* player = Player({40.0f, 0.0f});
    player->velocity = {7.0f, 0.0f};
    PowerUp* p = Resting({0.0f, 0.0f}, c.kind);
    // Set to something other than zero, so the check for 0 after the touch shows that the touch
    // stopped it.
    p->velocity = {3.0f, 3.0f};
    p->touched(*player);
    EXPECT_EQ(title::game_state.sides[0].lives, c.lives);
    EXPECT_EQ(title::game_state.sides[0].bombs, c.bombs);
    EXPECT_EQ(title::game_state.sides[0].lives_flash, c.lives_flash);
    EXPECT_EQ(title::game_state.sides[0].bombs_flash, c.bombs_flash);
    EXPECT_TRUE(p->dead());
    EXPECT_EQ(p->velocity.x, 0.0f);
    EXPECT_TRUE(recorder.Cues().empty()) << "bombs and lives sound nothing here";
    EXPECT_EQ(recorder.Count(title::ObjectCall::kTextB), 0u);
    ASSERT_EQ(recorder.Count(title::ObjectCall::kDebris), 1u);
    const RecordedCall& debris = recorder.calls.back();
    // The player is to the right of the PowerUp at the origin, so the burst point is the radius
    // times burst_rim_factor along +x.
    EXPECT_FLOAT_EQ(debris.at.x, title::power_up_radius * title::burst_rim_factor);
    EXPECT_FLOAT_EQ(debris.at.y, 0.0f);
    title::objects_delete_all();
  }
}

TEST_F(PowerUpTest, TouchingADeadPowerUpGivesNothingAndAPlayerOnItsCentreBurstsFromThePlayer) {
  // At 0.1 from the centre there is no useful direction to a rim point, so the burst is expected
  // at the player's own x of 0.1.
  FixturePlayer* player = Player({0.1f, 0.0f});
  PowerUp* dead = Resting({0.0f, 0.0f});
  title::object_defer_delete(dead);
  dead->touched(*player);
  EXPECT_EQ(title::game_state.sides[0].bombs, 3);
  EXPECT_EQ(recorder.Count(title::ObjectCall::kDebris), 0u);

  PowerUp* p = Resting({0.0f, 0.0f});
  p->touched(*player);
  ASSERT_EQ(recorder.Count(title::ObjectCall::kDebris), 1u);
  EXPECT_FLOAT_EQ(recorder.calls.back().at.x, 0.1f);
}

TEST_F(PowerUpTest, ItExpiresWithDebrisAtTheEndOfItsLife) {
  PowerUp* p = Resting({5.0f, 6.0f});
  // One and a half frames before the end: the first update leaves half a frame of life, the second
  // passes the end by half a frame. The half keeps rounding away from the limit.
  p->age = title::power_up_life - title::frame_time * 1.5f;
  p->update();
  EXPECT_FALSE(p->dead());
  EXPECT_EQ(recorder.Count(title::ObjectCall::kDebris), 0u);
  p->update();
  EXPECT_TRUE(p->dead());
  ASSERT_EQ(recorder.Count(title::ObjectCall::kDebris), 1u);
  EXPECT_EQ(recorder.calls.back().at.x, 5.0f);
}

TEST_F(PowerUpTest, OnlyAFastPowerUpIsDampedAndTheSpinStaysWithinHalfATurn) {
  // The limit is stored squared, so its root is the limit speed. One unit above it the speed is
  // damped; fast - 2 is one unit below and must stay exactly the same.
  const float fast = std::sqrt(title::power_up_fast_speed_sq) + 1.0f;
  PowerUp* p = Resting({0.0f, 0.0f});
  p->velocity = {fast, 0.0f};
  p->update();
  EXPECT_FLOAT_EQ(p->velocity.x, fast * title::power_up_fast_damping);
  p->velocity = {fast - 2.0f, 0.0f};
  p->update();
  EXPECT_EQ(p->velocity.x, fast - 2.0f);

  const float half_turn = title::full_turn / 2.0f;
  p->angle = half_turn - 0.01f;
  for (int i = 0; i < 1000; ++i) {
    p->update();
    // Keeps the PowerUp from expiring during the 1000 updates, which are there to carry the angle
    // past the half turn many times.
    p->age = 0.0f;
    ASSERT_LE(std::fabs(p->angle), half_turn + 1e-5f) << i;
  }
}

}  // namespace
}  // namespace prismora::test
