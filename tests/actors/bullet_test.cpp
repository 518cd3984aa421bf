// Shots: construction, the swept hit test in cell-walk order, wall contact, gate bounces, shell
// deflection and the threat queries.
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "objects/player/bullet.h"
#include "objects/player/bullet_hits.h"
#include "objects/player/player.h"
#include "objects/type_ids.h"
#include "objects/enemies/gate_post.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using title::Bullet;

class BulletTest : public ActorTest {
 protected:
  // A player shot flying from `from` to `to` this frame.
  Bullet* Shot(title::Point2 from, title::Point2 to, uint32_t kind = title::kBulletSide) {
    // The spawn adds the muzzle offset for player shots, so the previous and current positions are
    // overwritten to give the exact segment asked for. As the position is written directly,
    // after_move has to be called by hand once it is set.
    Bullet* b = title::bullet_spawn(from, {0.0f, 0.0f}, kind, 0, 0.0f, 600.0f);
    b->prev_x = from.x;
    b->prev_y = from.y;
    b->position = to;
    b->after_move();
    return b;
  }
};

TEST_F(BulletTest, ConstructionByKind) {
  Bullet* side = title::bullet_spawn({0.0f, 0.0f}, {60.0f, 0.0f}, title::kBulletSide, 0, 0.0f,
                                     100.0f);
  // The shooter's 60 plus the launch speed of 100 at angle 0. The enemy shot further down is given
  // the same 60 and ignores it.
  EXPECT_EQ(side->velocity.x, 160.0f);  // the shooter's motion is inherited
  EXPECT_EQ(side->position.x, title::shot_muzzle_offset);
  EXPECT_EQ(side->outline, title::shot_outline);
  EXPECT_EQ(side->pull_factor, 1.0f);
  Bullet* centre = title::bullet_spawn({0.0f, 0.0f}, {0.0f, 0.0f}, title::kBulletCentre, 2, 0.0f,
                                       100.0f);
  EXPECT_EQ(centre->pull_factor, title::shot_pull_2);
  EXPECT_EQ(centre->colour.z, 1.0f);  // look 2 is blue
  Bullet* enemy = title::bullet_spawn({0.0f, 0.0f}, {60.0f, 0.0f}, title::kBulletEnemy, 0, 0.0f,
                                      100.0f);
  EXPECT_EQ(enemy->velocity.x, 100.0f);  // no base velocity, no muzzle offset
  EXPECT_EQ(enemy->position.x, 0.0f);
  EXPECT_NE(enemy->flags & title::kFlagEnemyShot, 0u);
  EXPECT_EQ(enemy->outline, title::ring_outline_table);  // the enemy shot uses the ring
  EXPECT_EQ(enemy->outline_count, title::kRingOutlinePoints);
  EXPECT_EQ(enemy->colour.w, 1.0f);                      // fully opaque, whatever its red
  // The grid reads each kind's push radius, not the hit radius.
  EXPECT_EQ(title::bullet_grid_push_radius(*side), title::shot_grid_push);
  EXPECT_EQ(title::bullet_grid_push_radius(*enemy), title::enemy_shot_grid_push);
  // If the two constants were equal, the push radius checks above could not tell which one had
  // been read.
  EXPECT_NE(title::shot_grid_push, side->radius);
  // A shot created anywhere gets a cell (the mapping repeats).
  Bullet* far = title::bullet_spawn({-5000.5f, 70000.0f}, {0.0f, 0.0f}, title::kBulletEnemy, 0,
                                    0.0f, 1.0f);
  // Both coordinates lie far outside the arena, yet the index must stay within the grid, as it is
  // used to address a cell.
  EXPECT_GE(far->grid_node.cell, 0);
  EXPECT_LT(far->grid_node.cell, title::kCellGridCells);
}

TEST_F(BulletTest, OfTwoEnemiesOnTheSegmentTheFirstInWalkOrderIsHit) {
  // The nearer enemy along the segment sits in a later row, so the farther one is met first.
  ProbeEntity* far = MakeProbe(60.0f, 40.0f, 10.0f);   // row 1
  ProbeEntity* near = MakeProbe(10.0f, 70.0f, 10.0f);  // row 2
  // The segment is about 94 long and passes within 4 units of both centres, so either could be
  // hit. The near one lies about 14 along it and the far one about 72, but row 1 is walked before
  // row 2. The order of the cells decides, not the distance.
  Bullet* b = Shot({0.0f, 80.0f}, {80.0f, 30.0f});
  title::bullet_step(*b);
  EXPECT_EQ(far->hits, 1);
  EXPECT_EQ(near->hits, 0);
  EXPECT_EQ(far->last.source, b);
  EXPECT_EQ(far->last.cause, title::kCauseProjectile);
  // The hit uses up the shot, which is why the second enemy is left alone.
  EXPECT_TRUE(b->dead());
}

TEST_F(BulletTest, MissesTable) {
  struct Case {
    const char* what;
    title::Point2 from, to;
    float enemy_y;
    uint32_t flags;
    bool owned;
    bool hit;
  };
  // The sum of both radii. The comparison is strict: a centre exactly this far from the segment is
  // missed, and one 0.01 nearer is hit.
  const float touch = 10.0f + title::shot_radius;
  const Case cases[] = {
      {"passes through", {-50.0f, 0.0f}, {50.0f, 0.0f}, 0.0f, title::kFlagHarmful, false, true},
      {"exactly touching", {-50.0f, 0.0f}, {50.0f, 0.0f}, touch, title::kFlagHarmful, false,
       false},
      {"just inside", {-50.0f, 0.0f}, {50.0f, 0.0f}, touch - 0.01f, title::kFlagHarmful, false,
       true},
      {"zero-length segment on top", {0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, title::kFlagHarmful,
       false, false},
      {"the owner", {-50.0f, 0.0f}, {50.0f, 0.0f}, 0.0f, title::kFlagHarmful, true, false},
      {"harmless", {-50.0f, 0.0f}, {50.0f, 0.0f}, 0.0f, 0, false, false},
      {"appearing", {-50.0f, 0.0f}, {50.0f, 0.0f}, 0.0f,
       title::kFlagHarmful | title::kFlagAppearing, false, false},
      {"never hit by shots", {-50.0f, 0.0f}, {50.0f, 0.0f}, 0.0f, title::kFlagHarmful | 0x20000,
       false, false},
      {"segment ends short", {-50.0f, 0.0f}, {-30.0f, 0.0f}, 0.0f, title::kFlagHarmful, false,
       false},
  };
  for (const Case& c : cases) {
    ProbeEntity* e = MakeProbe(0.0f, c.enemy_y, 10.0f, kTypeOther, c.flags);
    Bullet* b = Shot(c.from, c.to);
    // The target field holds the entity the shot must not hit, here its owner.
    if (c.owned) b->target = e;
    title::bullet_step(*b);
    EXPECT_EQ(e->hits == 1, c.hit) << c.what;
    EXPECT_EQ(b->dead(), c.hit) << c.what;
    // A missed enemy or a live shot would otherwise still be in the grid for the next row.
    title::objects_delete_all();
  }
}

TEST_F(BulletTest, EnemyShotsHitOnlyPlayersAndOthersOnlyHarmfulEntities) {
  ProbeEntity* enemy = MakeProbe(0.0f, 0.0f, 10.0f);
  ProbeEntity* ship = MakeProbe(100.0f, 0.0f, 10.0f, title::kTypePlayer, title::kFlagPlayer);
  // The path crosses the enemy at 0 before the ship at 100, so the ship can only be hit if the
  // enemy is passed over.
  Bullet* enemy_shot = Shot({-50.0f, 0.0f}, {150.0f, 0.0f}, title::kBulletEnemy);
  title::bullet_step(*enemy_shot);
  EXPECT_EQ(enemy->hits, 0);
  EXPECT_EQ(ship->hits, 1);
  EXPECT_EQ(ship->last.attacker, nullptr);
  // Flies the other way, so now the ship comes first and must be passed over.
  Bullet* player_shot = Shot({150.0f, 0.0f}, {-50.0f, 0.0f});
  title::bullet_step(*player_shot);
  EXPECT_EQ(ship->hits, 1);
  EXPECT_EQ(enemy->hits, 1);
}

TEST_F(BulletTest, AShotAtTheWallCuesOnceStillHitsAndBurstsNextFrame) {
  const float x = title::arena_extent_x;  // the right wall
  Bullet* b = Shot({x - 80.0f, 0.0f}, {x - 10.0f, 0.0f});
  // At 600 units a second one frame covers 10, just the gap left between the shot and the wall.
  b->velocity = {600.0f, 0.0f};
  ProbeEntity* e = MakeProbe(x - 20.0f, 0.0f, 10.0f);
  StepObject(*b);  // reaches the wall this frame
  // Reaching the wall marks the shot as spent but does not remove it yet. That leaves it in place
  // for the hit pass that follows the movement.
  EXPECT_EQ(b->spent, 1);
  EXPECT_EQ(CueCount(title::kCueShotHitsWall), 1);
  title::bullets_update_all();
  EXPECT_EQ(e->hits, 1) << "a spent shot still takes part in the frame's hit pass";

  // A new shot at another height, since the first was used up by its hit and did not reach the
  // burst.
  Bullet* c = Shot({x - 80.0f, 100.0f}, {x - 10.0f, 100.0f});
  c->velocity = {600.0f, 0.0f};
  StepObject(*c);
  StepObject(*c);  // next frame: bursts and goes; the wall repeats only the deferral
  EXPECT_TRUE(c->dead());
  // A single burst in the record shows that only the second shot burst; the first ended on an
  // enemy.
  EXPECT_EQ(Record().bursts, std::vector<int32_t>{title::kShotBurstCount});
  // One cue for each of the two shots, as the second step of this one adds none.
  EXPECT_EQ(CueCount(title::kCueShotHitsWall), 2);
}

TEST_F(BulletTest, GateBounceEndsOnTheEntrySideUnspent) {
  title::GatePost* a = AwakeGatePost(title::Point2{0.0f, -50.0f});
  title::GatePost* b = AwakeGatePost(title::Point2{0.0f, 50.0f});
  // One post of the pair leads and its beam_flash is the one checked below. The two pairs form
  // upright beams at x = 0 and x = 10, both crossed by the shot's segment.
  a->is_leader = 1;
  a->partner = b;
  b->partner = a;
  title::GatePost* c = AwakeGatePost(title::Point2{10.0f, -50.0f});
  title::GatePost* d = AwakeGatePost(title::Point2{10.0f, 50.0f});
  c->is_leader = 1;
  c->partner = d;
  Bullet* shot = Shot({-20.0f, 0.0f}, {20.0f, 0.0f});
  shot->velocity = {600.0f, 0.0f};
  // Set as if the shot had already met a wall, to show that a bounce clears it and the shot flies
  // on.
  shot->spent = 1;
  title::bullet_gate_test(*shot);
  // The shot is put back just short of the first beam, on the side it came from. Left at x = 20 it
  // would be beyond both beams with its velocity pointing back through them.
  EXPECT_FLOAT_EQ(shot->position.x, -title::gate_push_out);
  EXPECT_FLOAT_EQ(shot->position.y, 0.0f);
  EXPECT_FLOAT_EQ(shot->velocity.x, -600.0f);
  EXPECT_EQ(shot->spent, 0);
  EXPECT_EQ(shot->gate_bounces, 1);
  EXPECT_EQ(a->beam_flash, 1.0f);
  EXPECT_EQ(c->beam_flash, 0.0f) << "no second beam in the same frame";
  EXPECT_FALSE(shot->dead());
}

TEST_F(BulletTest, GateCuesAlternateOutsideTheThrottle) {
  title::GatePost* a = AwakeGatePost(title::Point2{0.0f, -50.0f});
  title::GatePost* b = AwakeGatePost(title::Point2{0.0f, 50.0f});
  a->is_leader = 1;
  a->partner = b;
  // The second bounce comes 10 ticks after the first and is silent. Those at 10050 and 10100 each
  // follow the last cue by 50 and sound, and the one at 10101 is too soon again.
  const uint32_t ticks[] = {10000, 10010, 10050, 10100, 10101};
  for (uint32_t t : ticks) {
    Record().tick = t;
    // Each bounce turns its shot round, so a new one is needed to cross the beam again.
    Bullet* shot = Shot({-20.0f, 0.0f}, {20.0f, 0.0f});
    title::bullet_gate_test(*shot);
  }
  // Three of the five bounces were far enough apart to sound; the pair alternates (which one
  // comes first depends on the bounces before this test).
  ASSERT_EQ(Cues().size(), 3u);
  EXPECT_TRUE(Cues()[0] == title::cue_number(title::kCueGateBounceA) || Cues()[0] == title::cue_number(title::kCueGateBounceB));
  EXPECT_NE(Cues()[0], Cues()[1]);
  EXPECT_TRUE(Cues()[1] == title::cue_number(title::kCueGateBounceA) || Cues()[1] == title::cue_number(title::kCueGateBounceB));
  EXPECT_EQ(Cues()[2], Cues()[0]);
}

TEST_F(BulletTest, ShellDeflectionCases) {
  struct Case {
    const char* what;
    title::Point2 at;
    title::Point2 velocity;
    bool removed, reflected;
  };
  // The shell has a radius of 20. A shot at -15 is within the shell but outside its core, so it is
  // moved out; at -2 it is in the core and is removed.
  const Case cases[] = {
      {"moving inward is pushed out and reflected", {-15.0f, 0.0f}, {100.0f, 0.0f}, false, true},
      {"moving outward is only pushed out", {-15.0f, 0.0f}, {-100.0f, 0.0f}, false, false},
      {"inside the core is removed", {-2.0f, 0.0f}, {100.0f, 0.0f}, true, false},
  };
  for (const Case& c : cases) {
    ProbeEntity* shell = MakeProbe(0.0f, 0.0f, 20.0f, title::kTypeProximityShell);
    Bullet* b = Shot(c.at, c.at);
    b->velocity = c.velocity;
    // Calls the reaction directly, so the outcome does not depend on the hit test, which ignores
    // segments of zero length.
    b->on_hit(*shell);
    EXPECT_EQ(b->dead(), c.removed) << c.what;
    if (!c.removed) {
      EXPECT_FLOAT_EQ(b->position.x, -(20.0f + b->radius + title::shell_margin)) << c.what;
      // Both surviving rows end up moving away from the shell: 100 is turned round, while -100
      // already points outward and keeps its sign.
      EXPECT_EQ(b->velocity.x < 0.0f, true) << c.what;
    }
    title::objects_delete_all();
  }
  // A dividing pair lets the shot fly on; a dead shell consumes it.
  ProbeEntity* pair = MakeProbe(0.0f, 0.0f, 20.0f, title::kTypeDividingPair);
  Bullet* b = Shot({-15.0f, 0.0f}, {-15.0f, 0.0f});
  b->on_hit(*pair);
  EXPECT_FALSE(b->dead());
  ProbeEntity* dead_shell = MakeProbe(0.0f, 0.0f, 20.0f, title::kTypeProximityShell);
  // The deletion is deferred, so the object is marked dead but can still be passed to on_hit on
  // the next line.
  title::object_defer_delete(dead_shell);
  b->on_hit(*dead_shell);
  EXPECT_TRUE(b->dead());
}

TEST_F(BulletTest, ShellCuesAlternateAndThrottle) {
  ProbeEntity* shell = MakeProbe(0.0f, 0.0f, 20.0f, title::kTypeProximityShell);
  // The gap of 20 is too short to sound and the shot at 5100 is late enough, so three deflections
  // give two cues.
  const uint32_t ticks[] = {5000, 5020, 5100};
  for (uint32_t t : ticks) {
    Record().tick = t;
    Bullet* b = Shot({-15.0f, 0.0f}, {-15.0f, 0.0f});
    b->velocity = {100.0f, 0.0f};
    b->on_hit(*shell);
  }
  // Stops the test here if there are fewer cues, as the lines below index the first two.
  ASSERT_EQ(Cues().size(), 2u);
  EXPECT_TRUE(Cues()[0] == title::cue_number(title::kCueShellDeflectA) || Cues()[0] == title::cue_number(title::kCueShellDeflectB));
  EXPECT_TRUE(Cues()[1] == title::cue_number(title::kCueShellDeflectA) || Cues()[1] == title::cue_number(title::kCueShellDeflectB));
  EXPECT_NE(Cues()[0], Cues()[1]);
}

TEST_F(BulletTest, EnemyShotKeepsItsLaunchSpeed) {
  Bullet* b = title::bullet_spawn({0.0f, 0.0f}, {0.0f, 0.0f}, title::kBulletEnemy, 0, 0.0f,
                                  300.0f);
  // The update keeps the pushed direction and restores only the length, so 50 along y becomes 300
  // along y.
  b->velocity = {0.0f, 50.0f};  // pushed by an attractor
  b->update();
  EXPECT_FLOAT_EQ(b->velocity.y, 300.0f);
}

TEST_F(BulletTest, ThreatQuery) {
  const title::Point2 p{0.0f, 0.0f};
  // At equal distance the one flying at the point wins.
  Bullet* across = Shot({50.0f, 0.0f}, {50.0f, 0.0f});
  // Both shots are 50 away. This one moves at right angles to the line to the point, so only the
  // heading can decide between them.
  across->velocity = {0.0f, 100.0f};
  Bullet* at = Shot({0.0f, 50.0f}, {0.0f, 50.0f});
  at->velocity = {0.0f, -100.0f};
  EXPECT_EQ(title::bullet_find_near(p, 100.0f), at);
  EXPECT_EQ(title::bullet_find_near_except(p, at, 100.0f), across);
  // One exactly at the point is the most threatening, and nothing divides by zero.
  Bullet* on = Shot({0.0f, 0.0f}, {0.0f, 0.0f});
  // Neither the direction to the point nor the heading has a length here, so dividing by either
  // one would give NaN.
  on->velocity = {0.0f, 0.0f};
  EXPECT_EQ(title::bullet_find_near(p, 100.0f), on);
  // Enemy shots and shots beyond the radius are never returned.
  title::objects_delete_all();
  // At 10 units this shot is well inside the radius, so only its kind can rule it out. The player
  // shot after it has the right kind but is 150 away.
  Bullet* enemy = Shot({0.0f, 10.0f}, {0.0f, 10.0f}, title::kBulletEnemy);
  (void)enemy;
  Shot({0.0f, 150.0f}, {0.0f, 150.0f});
  EXPECT_EQ(title::bullet_find_near(p, 100.0f), nullptr);
  // A shot at rest counts as flying across.
  Bullet* rest = Shot({30.0f, 0.0f}, {30.0f, 0.0f});
  rest->velocity = {0.0f, 0.0f};
  EXPECT_EQ(title::bullet_find_near(p, 100.0f), rest);
}

}  // namespace
}  // namespace prismora::test
