// The enemy class frame and its first three classes: construction, wall reflection, angle
// reduction, and each class's own behaviour.
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "objects/actor_math.h"
#include "objects/enemies/arc_guard.h"
#include "objects/player/bullet.h"
#include "objects/enemies/charger.h"
#include "objects/enemies/inflater.h"
#include "objects/player/player.h"
#include "objects/enemies/dodger.h"
#include "objects/enemies/shooter.h"
#include "objects/enemies/spin_homer.h"
#include "objects/enemies/spiral_orbiter.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/splitter_piece.h"
#include "objects/enemies/tail_leader.h"
#include "objects/type_ids.h"
#include "objects/enemies/wanderer.h"
#include "objects/enemies/wobble_chaser.h"
#include "foundation/random.h"
#include "objects/enemy_count.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using EnemiesTest = ActorTest;

// The list is circular and its head is a sentinel without a bullet of its own, so the walk ends on
// coming back to the head's address and an empty list counts 0. The head must be bound by
// reference: a copy would have another address and the loop would not stop.
int BulletCount() {
  int n = 0;
  title::ObjectList& list = title::object_lists[title::kListBullets];
  for (title::ListNode* node = list.next; node != &list; node = node->next) ++n;
  return n;
}

// Each row builds two objects of one class, compares the first with the row, then clears the world
// so that the next row starts from the same enemy count.
TEST_F(EnemiesTest, ConstructionTable) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers. That lets classes
    // with different constructor arguments share one table.
    title::Entity* (*make)();
    // The rows write this number as a literal, so renumbering a class fails here, while radii and
    // point counts are read from the classes' own values and follow their tuning.
    int32_t type_id;
    uint32_t flags;  // besides the Entity's
    float radius;
    int32_t outline_points;
  };
  const Case cases[] = {
      {"WobbleChaser",
       []() -> title::Entity* { return title::world_alloc<title::WobbleChaser>(
                                  title::Point2{0.0f, 0.0f}, 0.5f, 1.0f); },
       4, title::kFlagHarmful | title::kFlagNoPlayerContact, title::wobble_chaser_radius,
       title::kWobbleChaserOutlinePoints},
      {"Wanderer",
       []() -> title::Entity* { return title::world_alloc<title::Wanderer>(
                                  title::Point2{0.0f, 0.0f}, 0.5f); },
       22, title::kFlagHarmful | title::kFlagAppearing, title::wanderer_radius,
       title::kWandererOutlinePoints},
      {"Shooter",
       []() -> title::Entity* { return title::world_alloc<title::Shooter>(
                                  title::Point2{0.0f, 0.0f}); },
       27, title::kFlagHarmful | title::kFlagAppearing, title::shooter_radius,
       title::kShooterOutlinePoints},
      {"SpinHomer",
       []() -> title::Entity* { return title::world_alloc<title::SpinHomer>(
                                  title::Point2{0.0f, 0.0f}); },
       18, title::kFlagHarmful | title::kFlagAppearing, title::spin_homer_radius,
       title::kSpinHomerOutlinePoints},
      {"Dodger",
       []() -> title::Entity* { return title::world_alloc<title::Dodger>(
                                  title::Point2{0.0f, 0.0f}); },
       6, title::kFlagHarmful | title::kFlagAppearing, title::dodger_radius,
       title::kDodgerOutlinePoints},
      {"Splitter",
       []() -> title::Entity* { return title::world_alloc<title::Splitter>(
                                  title::Point2{0.0f, 0.0f}); },
       9, title::kFlagHarmful | title::kFlagAppearing, title::splitter_radius,
       title::kSplitterOutlinePoints},
      {"SplitterPiece: no appearing phase",
       []() -> title::Entity* { return title::world_alloc<title::SplitterPiece>(
                                  title::Point2{0.0f, 0.0f}, title::Point2{0.0f, 0.0f}, 0.5f,
                                  title::splitter_piece_launch_speed); },
       10, title::kFlagHarmful, title::splitter_piece_radius, title::kSplitterPieceOutlinePoints},
      {"TailLeader: the head alone is counted",
       []() -> title::Entity* { return title::world_alloc<title::TailLeader>(
                                  title::Point2{0.0f, 0.0f}); },
       13, title::kFlagHarmful | title::kFlagAppearing, title::tail_leader_radius,
       title::kTailLeaderOutlinePoints},
      {"Charger",
       []() -> title::Entity* { return title::world_alloc<title::Charger>(
                                  title::Point2{0.0f, 0.0f}); },
       11, title::kFlagHarmful | title::kFlagAppearing, title::charger_radius,
       title::kChargerOutlinePoints},
      {"Inflater",
       []() -> title::Entity* { return title::world_alloc<title::Inflater>(
                                  title::Point2{0.0f, 0.0f}); },
       26, title::kFlagHarmful | title::kFlagAppearing, title::inflater_start_radius,
       title::kInflaterOutlinePoints},
      {"ArcGuard",
       []() -> title::Entity* { return title::world_alloc<title::ArcGuard>(
                                  title::Point2{0.0f, 0.0f}); },
       37, title::kFlagHarmful | title::kFlagAppearing, title::arc_guard_radius,
       title::kArcGuardOutlinePoints},
      {"SpiralOrbiter",
       []() -> title::Entity* { return title::world_alloc<title::SpiralOrbiter>(
                                  title::Point2{0.0f, 0.0f}); },
       23, title::kFlagHarmful | title::kFlagAppearing, title::spiral_orbiter_radius,
       title::kSpiralOrbiterOutlinePoints},
  };
  for (const Case& c : cases) {
    // Adds the class name to a failure message, since the checks below are shared by all rows.
    SCOPED_TRACE(c.what);
    // The count is compared as a difference from this value, so a row does not depend on the total
    // being zero at its start.
    const int32_t before = title::active_enemy_count;
    title::Entity* a = c.make();
    // The second object is needed for the shared outline check and makes the expected rise in the
    // count 2 rather than 1.
    title::Entity* b = c.make();
    EXPECT_EQ(title::object_type_number(a->type_id), c.type_id);
    // Masking with the row's own flags proves that those bits are set but lets extra bits pass. A
    // flag that must be absent needs a check of its own, as SplitterPiece has below.
    EXPECT_EQ(a->flags & c.flags, c.flags);
    EXPECT_EQ(a->flags & (title::kFlagEntity | title::kFlagAfterMove),
              title::kFlagEntity | title::kFlagAfterMove);
    EXPECT_NE(a->flags & title::kFlagCounted, 0u);
    EXPECT_EQ(title::active_enemy_count, before + 2);
    EXPECT_EQ(a->radius, c.radius);
    EXPECT_EQ(a->outline_count, c.outline_points);
    // Compares the two pointers, not the points: equal copies of the table would fail.
    EXPECT_EQ(a->outline, b->outline) << "one outline table shared by the class";
    if (a->type_id == title::kTypeSplitterPiece) {
      EXPECT_EQ(a->flags & title::kFlagAppearing, 0u);
    }
    // Both pointers are dangling after this call. The count must fall back by the same 2, which
    // shows that removal undoes what construction added.
    title::objects_delete_all();
    EXPECT_EQ(title::active_enemy_count, before);
  }
}

// The first construction makes sure the table is filled, a marker is written into it, and a second
// construction must leave the marker alone.
TEST_F(EnemiesTest, GeneratedOutlineIsBuiltOnce) {
  title::world_alloc<title::WobbleChaser>(title::Point2{0.0f, 0.0f}, 0.0f, 1.0f);
  const title::Point2 first = title::wobble_chaser_outline[0];
  title::wobble_chaser_outline[0] = {123.0f, 456.0f};  // a rebuild would overwrite this
  title::world_alloc<title::WobbleChaser>(title::Point2{0.0f, 0.0f}, 0.0f, 1.0f);
  EXPECT_EQ(title::wobble_chaser_outline[0].x, 123.0f);
  // The table is shared by the whole class, so the marker has to be taken out again. Otherwise the
  // closing check below would compare point 23 with 123, and later users of the outline would see
  // a stray point.
  title::wobble_chaser_outline[0] = first;
  // The ring is closed: the last segment ends where the first starts.
  EXPECT_NEAR(title::wobble_chaser_outline[23].x, title::wobble_chaser_outline[0].x, 1e-4f);
  EXPECT_NEAR(title::wobble_chaser_outline[23].y, title::wobble_chaser_outline[0].y, 1e-4f);
}

// The expected values follow the mirror rule v - 2(v·n)n for a unit normal n. For the angled row
// v·n is -30, so x becomes -30 + 60 = 30 and y stays 40; for the parallel row v·n is 0 and nothing
// changes.
TEST_F(EnemiesTest, WallReflection) {
  struct Case {
    const char* what;
    title::Point2 v, n, expected;
  };
  const Case cases[] = {
      {"parallel to the wall", {0.0f, 50.0f}, {1.0f, 0.0f}, {0.0f, 50.0f}},
      {"head-on", {-50.0f, 0.0f}, {1.0f, 0.0f}, {50.0f, 0.0f}},
      {"at an angle", {-30.0f, 40.0f}, {1.0f, 0.0f}, {30.0f, 40.0f}},
  };
  for (const Case& c : cases) {
    auto* w = title::world_alloc<title::Wanderer>(title::Point2{0.0f, 0.0f}, 0.0f);
    // Replaces whatever velocity the constructor gave, so the result depends on the row alone.
    w->velocity = c.v;
    w->wall_contact(c.n);
    // Exact comparison works because the normal lies on an axis and these whole numbers have exact
    // float forms.
    EXPECT_EQ(w->velocity.x, c.expected.x) << c.what;
    EXPECT_EQ(w->velocity.y, c.expected.y) << c.what;
  }
}

// Angles are brought into the half turn either side of zero: pi + 0.5 loses one full turn and
// becomes -pi + 0.5. The last row lies three turns out, so taking off a single turn would not be
// enough.
TEST_F(EnemiesTest, AngleReductionTable) {
  const float pi = static_cast<float>(M_PI);
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {0.0f, 0.0f}, {1.0f, 1.0f}, {pi + 0.5f, -pi + 0.5f}, {-pi - 0.5f, pi - 0.5f},
      {3.0f * 2.0f * pi + 0.25f, 0.25f},
  };
  for (const Case& c : cases) EXPECT_NEAR(title::angle_reduce(c.in), c.out, 1e-4f) << c.in;
  // Exactly half a turn either way stays half a turn, never more.
  const float half = static_cast<float>(title::k_turn / 2.0);
  // Plus and minus half a turn are the same heading, so the checks use the magnitude and leave the
  // sign open.
  EXPECT_LE(std::fabs(title::angle_reduce(half)), half);
  EXPECT_LE(std::fabs(title::angle_reduce(-half)), half);
  EXPECT_NEAR(std::fabs(title::angle_reduce(half)), half, 1e-6f);
}

// The chaser stands 5 units from the ship and does not move, so the one thing that changes between
// surviving and dying is the end of the start delay.
TEST_F(EnemiesTest, WobbleChaserIsHarmlessDuringItsDelayThenKills) {
  title::Player* p = Ship(0.0f, 0.0f);
  auto* w = title::world_alloc<title::WobbleChaser>(title::Point2{5.0f, 0.0f}, 0.0f, 0.0f);
  EXPECT_EQ(w->velocity.x, 0.0f) << "a zero speed factor leaves it in place";
  StepObject(*w);
  EXPECT_FALSE(p->dead());
  while (w->start_delay > 0.0f) StepObject(*w);
  // The no-contact flag set at construction must be gone once the delay has run out; while it is
  // set, touching the player has no effect.
  EXPECT_EQ(w->flags & title::kFlagNoPlayerContact, 0u);
  // One more step with the flag cleared gives contact a full update in which to kill.
  StepObject(*w);
  EXPECT_TRUE(p->dead());
}

TEST_F(EnemiesTest, WobbleChaserHuntsWithADriftFromItsFirstHuntingUpdate) {
  Ship(200.0f, 0.0f);
  auto* w = title::world_alloc<title::WobbleChaser>(title::Point2{0.0f, 0.0f}, 0.0f, 1.0f);
  // Skips the delay, so the very next update is the first hunting one.
  w->start_delay = 0.0f;
  EXPECT_EQ(w->kick_timer, 0.0f);
  w->update();
  // The timer started at 0, so this first update has to restart it at about one interval or more.
  // The small margin allows for float rounding.
  EXPECT_GT(w->kick_timer, title::wobble_chaser_kick_interval - 1e-6f);
  EXPECT_TRUE(w->drift.x != 0.0f || w->drift.y != 0.0f);
  // The ship lies on the +x side, so the pull toward it must outweigh the random drift in x.
  EXPECT_GT(w->velocity.x, 0.0f);
}

// No ship is created, so there is no target. The velocity is compared exactly because even a
// damping factor close to 1 would change it.
TEST_F(EnemiesTest, WobbleChaserWithoutATargetKeepsItsVelocityUndamped) {
  auto* w = title::world_alloc<title::WobbleChaser>(title::Point2{0.0f, 0.0f}, 0.0f, 1.0f);
  w->start_delay = 0.0f;
  const title::Point2 v = w->velocity;
  const float angle = w->angle;
  w->update();
  EXPECT_EQ(w->velocity.x, v.x);
  EXPECT_EQ(w->velocity.y, v.y);
  EXPECT_EQ(w->kick_timer, 0.0f) << "without a target the kick timer does not run";
  EXPECT_NE(w->angle, angle) << "it still spins";
}

TEST_F(EnemiesTest, WobbleChaserDeathBurstsThenKills) {
  auto* w = title::world_alloc<title::WobbleChaser>(title::Point2{0.0f, 0.0f}, 0.0f, 1.0f);
  w->kill({w, nullptr, title::kCauseProjectile});
  // Comparing the whole vector demands exactly one burst of this size: a missing or a second burst
  // fails as well as a wrong count.
  EXPECT_EQ(Record().bursts, std::vector<int32_t>{title::kWobbleChaserBurstCount});
  EXPECT_TRUE(w->dead());
}

TEST_F(EnemiesTest, WandererRollStaysWithinHalfATurn) {
  auto* w = title::world_alloc<title::Wanderer>(title::Point2{0.0f, 0.0f}, 0.3f);
  // Ends the appearing phase by hand so that the loop exercises normal movement from its first
  // step.
  w->flags &= ~title::kFlagAppearing;
  const float half = static_cast<float>(title::k_turn / 2.0);
  for (int i = 0; i < 10000; ++i) {
    StepObject(*w);
    // Stops at the first update that breaks the bound, and the message names it. An unreduced roll
    // would keep growing over so many steps.
    ASSERT_LE(std::fabs(w->roll), half) << "update " << i;
    ASSERT_TRUE(std::isfinite(w->position.x) && std::isfinite(w->position.y));
  }
}

TEST_F(EnemiesTest, WandererTurnsOnlyWhenItsDrivePointsOutward) {
  // Near the right wall, driving right: it reverses at once and plays its cue.
  auto* out = title::world_alloc<title::Wanderer>(title::Point2{440.0f, 0.0f}, 0.0f);
  out->update();
  EXPECT_EQ(out->turning, 1);
  // The reversal flips the sign of the drive instead of the facing angle, which is why the
  // direction of travel can change at once while the angle catches up.
  EXPECT_EQ(out->drive_sign, -1.0f);
  EXPECT_EQ(CueCount(title::kCueWandererTurn), 1);
  // The drive points the other way at once; the facing needs several updates.
  const float facing = out->angle;
  out->update();
  EXPECT_NE(out->angle, facing);
  // Still turning after the second update, which shows that the turn is spread over several
  // updates.
  EXPECT_EQ(out->turning, 1);

  // Near the right wall, driving left: no turn.
  Cues().clear();
  // A heading of pi drives toward -x, away from the right wall. The cue list was cleared just
  // before, so the emptiness check below covers this Wanderer alone.
  auto* away = title::world_alloc<title::Wanderer>(title::Point2{440.0f, 100.0f},
                                                   static_cast<float>(M_PI));
  away->velocity = {0.0f, 0.0f};
  away->position = {470.0f, 100.0f};  // the look-ahead point still crosses nothing ahead
  away->update();
  EXPECT_EQ(away->turning, 0);
  EXPECT_TRUE(Cues().empty());
}

// Both angles are a quarter turn, so a wrong order shows. The x point is untouched by the roll,
// turns to (0, 1, 0) and moves to (10, 21, 0). Turning first would let the roll carry it out of
// the plane and leave y at 20.
TEST_F(EnemiesTest, WandererTransformRollsThenTurnsThenMoves) {
  auto* w = title::world_alloc<title::Wanderer>(title::Point2{10.0f, 20.0f}, 0.0f);
  w->roll = static_cast<float>(M_PI / 2.0);
  w->angle = static_cast<float>(M_PI / 2.0);
  title::Mat4 m;
  ASSERT_TRUE(w->build_transform(m));
  // The shape's +y rolls onto +z; its +x turns onto +y; then both move to the position.
  const title::Vec4 x{1.0f, 0.0f, 0.0f, 1.0f};
  title::Vec4 out;
  title::vec4_transform_mat4(out, x, m);
  EXPECT_NEAR(out.x, 10.0f, 1e-5f);
  EXPECT_NEAR(out.y, 21.0f, 1e-5f);
  const title::Vec4 y{0.0f, 1.0f, 0.0f, 1.0f};
  title::vec4_transform_mat4(out, y, m);
  // The later turn leaves z alone, so the rolled y point must be one unit out of the plane; the
  // magnitude accepts either side.
  EXPECT_NEAR(std::fabs(out.z), 1.0f, 1e-5f);
}

TEST_F(EnemiesTest, ShooterFiresAtMostOneShotPerUpdate) {
  title::Player* p = Ship(200.0f, 0.0f);
  (void)p;
  auto* s = title::world_alloc<title::Shooter>(title::Point2{0.0f, 0.0f});
  s->fire_timer = 0.0f;
  // One frame as long as five intervals would be worth several shots if the timer were caught up
  // in a loop. The update must still fire one shot and play one cue.
  title::frame_time = 5.0f * title::shooter_fire_interval.value;
  s->update();
  EXPECT_EQ(BulletCount(), 1);
  EXPECT_EQ(CueCount(title::kCueShooterFire), 1);
  // The frame time is a global, so it goes back to an ordinary step before anything else runs.
  title::frame_time = 1.0f / 60.0f;
  const auto* shot = static_cast<title::Bullet*>(
      title::object_lists[title::kListBullets].next->owner);
  EXPECT_EQ(shot->position.x, 0.0f) << "from the Shooter's centre";
  // The ship is straight along +x, so the whole shot speed must appear in the x component.
  EXPECT_NEAR(shot->velocity.x, title::shooter_shot_speed.value, 1e-3f);
  EXPECT_NE(shot->flags & title::kFlagEnemyShot, 0u);
}

TEST_F(EnemiesTest, ShooterWithoutAPlayerWrapsItsTimerAndFiresNothing) {
  auto* s = title::world_alloc<title::Shooter>(title::Point2{0.0f, 0.0f});
  const float interval = title::shooter_fire_interval.value;
  // Starts just short of the interval, so an ordinary frame of 1/60, about 0.017, carries the
  // timer past it. It must then wrap to pass the check below.
  s->fire_timer = interval - 0.001f;
  s->update();
  EXPECT_LT(s->fire_timer, interval);
  EXPECT_EQ(BulletCount(), 0);
  EXPECT_TRUE(Cues().empty());
}

TEST_F(EnemiesTest, ShooterIntervalIsHeldAboveZero) {
  auto* s = title::world_alloc<title::Shooter>(title::Point2{0.0f, 0.0f});
  Ship(100.0f, 0.0f);
  // The interval is a shared setting; it is kept here and put back at the end so that other tests
  // see the normal value.
  const float saved = title::shooter_fire_interval.value;
  title::shooter_fire_interval.value = 0.0f;  // set out of range through the registry
  s->fire_timer = 0.0f;
  for (int i = 0; i < 3; ++i) s->update();
  // Even with an interval of 0 the limit of one shot per update holds, so three updates give at
  // most three bullets.
  EXPECT_LE(BulletCount(), 3);
  // This also catches a NaN from dividing by a zero interval, because a comparison with NaN is
  // false.
  EXPECT_GE(s->fire_timer, 0.0f);
  title::shooter_fire_interval.value = saved;
}

}  // namespace
}  // namespace prismora::test
