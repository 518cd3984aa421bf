// The Spinner: what a bullet's impact does by where it strikes (a bullet at rest or on the centre
// included), the charge's clamps, the wall that kills a drained Spinner for its last shooter, who
// counts as the shooter, and game mode 7.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/objects_two_fixtures.h"

namespace prismora::test {
namespace {

using title::KillInfo;
using title::Point2;
using title::Spinner;

class SpinnerTest : public ObjectsTwoWorld {
 protected:
  // Waking the Spinner here lets the tests strike and update it at once.
  static Spinner* Awake(Point2 at = {0.0f, 0.0f}) {
    auto* s = static_cast<Spinner*>(title::spinner_construct(at));
    Wake(*s);
    return s;
  }
  // A shot at `at` moving at `v`.
  static title::GameObject* Shot(Point2 at, Point2 v) {
    title::GameObject* b = MakeTraced(0);
    b->position = at;
    b->velocity = v;
    return b;
  }
};

TEST_F(SpinnerTest, AnImpactSpinsByTheOffCentreFactorAndPushesAlongTheShot) {
  struct Case {
    const char* what;
    Point2 shot_at;
    Point2 shot_v;
    float spin_sign;  // 0: no spin
    Point2 push;      // velocity gained
  };
  // The expected values are built from the tunables, so retuning the push or the spin does not
  // break the table.
  const float k = title::spinner_push_factor;
  const float torque = title::spinner_spin_per_offset.value;
  // With an off-centre factor f, the push gains f * slope * (n - v) before scaling by k, where n
  // is v turned a quarter turn to the left. For v = (100, 0), n - v is (-100, 100): passing below
  // gives f = 1, which takes from x and adds to y, and passing above gives f = -1, which does the
  // opposite.
  const Case cases[] = {
      {"centre hit along +x", {-30.0f, 0.0f}, {100.0f, 0.0f}, 0.0f, {100.0f * k, 0.0f}},
      {"grazing, passing below the centre", {0.0f, -30.0f}, {100.0f, 0.0f}, 1.0f,
       {(100.0f - 100.0f * title::spinner_colour_slope) * k,
        100.0f * title::spinner_colour_slope * k}},
      {"grazing, passing above the centre", {0.0f, 30.0f}, {100.0f, 0.0f}, -1.0f,
       {(100.0f + 100.0f * title::spinner_colour_slope) * k,
        -100.0f * title::spinner_colour_slope * k}},
      {"a shot at rest", {-30.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}},
      {"a shot on the centre", {0.0f, 0.0f}, {100.0f, 0.0f}, 0.0f, {100.0f * k, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spinner* s = Awake();
    s->impact(Shot(c.shot_at, c.shot_v));
    // A shot at rest has no direction and one on the centre has no offset. Dividing by either zero
    // length would give NaN, which would then spread into the motion.
    ASSERT_TRUE(std::isfinite(s->spin));
    if (c.spin_sign == 0.0f) {
      EXPECT_EQ(s->spin, 0.0f);
    } else {
      EXPECT_NEAR(s->spin, c.spin_sign * torque, 1e-6f);
    }
    EXPECT_NEAR(s->velocity.x, c.push.x, 1e-4f);
    EXPECT_NEAR(s->velocity.y, c.push.y, 1e-4f);
    EXPECT_EQ(s->impact_flash, 1.0f);
    // Each impact costs one unit of charge, whatever its speed or offset; the shot at rest costs
    // as much as the others.
    EXPECT_EQ(s->charge, title::spinner_charge_full - 1.0f);
    // Clearing the world leaves the next case with a fresh Spinner at full charge and no spin.
    title::objects_delete_all();
  }
}

TEST_F(SpinnerTest, TheChargeDrainsToTheFloorAndSnapsToTheCapWhenFull) {
  Spinner* s = Awake();
  title::GameObject* shot = Shot({-30.0f, 0.0f}, {100.0f, 0.0f});
  s->impact(shot);
  s->impact(shot);
  EXPECT_EQ(s->charge, title::spinner_charge_full - 2.0f);
  // Seven impacts in all would take the charge below the floor, so the exact floor value shows the
  // clamp.
  for (int i = 0; i < 5; ++i) s->impact(shot);
  EXPECT_EQ(s->charge, static_cast<float>(title::spinner_clamp_floor));
  // Half a recovery step below full, one update is enough to reach full, and the charge then takes
  // the cap's value exactly.
  s->charge = title::spinner_charge_full - title::spinner_charge_recovery * 0.5f;
  s->update();
  EXPECT_EQ(s->charge, static_cast<float>(title::spinner_charge_cap));
}

TEST_F(SpinnerTest, AWallKillsADrainedSpinnerForItsLastShooterAndBouncesTheRest) {
  struct Case {
    const char* what;
    int32_t mode;
    float charge;
    bool shot_by_player;
    bool dies;
  };
  // The comparison is strict: a charge just under this value dies at a wall, and a charge equal to
  // it survives.
  const float death = title::spinner_wall_death_charge;
  const Case cases[] = {
      {"drained, shot by a player: the player is awarded", 1, death - 0.01f, true, true},
      {"drained, never shot: credited to itself", 1, death - 0.01f, false, true},
      {"exactly at the threshold survives", 1, death, true, false},
      {"mode 7 never dies at a wall", 7, 0.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::game_state.game_mode = title::game_mode_from_number(c.mode);
    title::PlayerBase* player = MakePlayer({300.0f, 300.0f});
    Spinner* s = Awake();
    if (c.shot_by_player) {
      // The hit stores the player as the last shooter, which is what the wall death later uses to
      // award the kill.
      s->hit(KillInfo{Shot({-30.0f, 0.0f}, {1.0f, 0.0f}), player, title::kCauseProjectile});
    }
    // Charge and velocity are set after the hit because the impact itself drains the one and
    // changes the other.
    s->charge = c.charge;
    s->velocity = {-100.0f, 20.0f};
    // The normal (1, 0) flips only the x component: (-100, 20) becomes (100, 20), and both
    // components are then scaled by the wall damping.
    s->wall_contact({1.0f, 0.0f});
    EXPECT_EQ(s->dead(), c.dies);
    // A Spinner that was never shot still dies when drained, but no side gains a kill from it.
    EXPECT_EQ(title::game_state.sides[0].kill_count, c.dies && c.shot_by_player ? 1 : 0);
    if (!c.dies) {
      EXPECT_NEAR(s->velocity.x, 100.0f * title::spinner_wall_damping, 1e-3f);
      EXPECT_NEAR(s->velocity.y, 20.0f * title::spinner_wall_damping, 1e-3f);
    }
    title::objects_delete_all();
    // The first case leaves one kill on side 0. Without this reset the second case, which expects
    // none, would still see it.
    ResetSidesForGame();
  }
}

TEST_F(SpinnerTest, OnlyAPlayerIsRecordedAsTheShooterAndOtherCausesKill) {
  title::PlayerBase* player = MakePlayer({300.0f, 300.0f});
  title::GameObject* enemy = MakeTarget({-300.0f, 0.0f});
  Spinner* s = Awake();
  title::GameObject* shot = Shot({-30.0f, 0.0f}, {100.0f, 0.0f});
  // The impact still takes effect when an enemy is named as the killer; only the recording of a
  // shooter is skipped.
  s->hit(KillInfo{shot, enemy, title::kCauseProjectile});
  EXPECT_EQ(s->target, nullptr);
  EXPECT_EQ(s->impact_flash, 1.0f);
  s->hit(KillInfo{shot, player, title::kCauseProjectile});
  EXPECT_EQ(s->target, player);
  // A later shot from something other than a player leaves the recorded player in place rather
  // than clearing it.
  s->hit(KillInfo{shot, enemy, title::kCauseProjectile});
  EXPECT_EQ(s->target, player);
  EXPECT_FALSE(s->dead());
  // Three projectile hits only drained the Spinner, while a single bomb kills it whatever charge
  // is left.
  s->hit(KillInfo{player, player, title::kCauseBomb});
  EXPECT_TRUE(s->dead());
}

TEST_F(SpinnerTest, ItHomesAndIsDampedOutsideModeSevenOnly) {
  struct Case {
    int32_t mode;
    bool steered;
  };
  for (const Case c : {Case{1, true}, Case{7, false}}) {
    SCOPED_TRACE(c.mode);
    title::game_state.game_mode = title::game_mode_from_number(c.mode);
    // The player lies along +x and the Spinner starts moving along +y only, so any x speed comes
    // from homing and any loss of y speed from damping.
    MakePlayer({300.0f, 0.0f});
    Spinner* s = Awake();
    s->velocity = {0.0f, 50.0f};
    s->update();
    if (c.steered) {
      EXPECT_GT(s->velocity.x, 0.0f);
      EXPECT_LT(s->velocity.y, 50.0f);
    } else {
      // Exact comparison is deliberate: in mode 7 the update must not touch the velocity at all.
      EXPECT_EQ(s->velocity.x, 0.0f);
      EXPECT_EQ(s->velocity.y, 50.0f);
    }
    title::objects_delete_all();
  }
}

TEST_F(SpinnerTest, TheColourRunsFromRedWhenDrainedToBlueWhenFull) {
  Spinner* s = Awake();
  s->charge = 0.0f;
  // The colour is worked out during the update, so a charge written directly shows only after one.
  s->update();
  EXPECT_GT(s->colour.x, s->colour.z);
  s->charge = title::spinner_charge_full;
  s->update();
  EXPECT_GT(s->colour.z, s->colour.x);
  EXPECT_EQ(title::spinner_count, 1);
}

}  // namespace
}  // namespace prismora::test
