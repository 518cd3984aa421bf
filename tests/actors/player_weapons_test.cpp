// Volleys and bombs of the Player.
#include <cmath>
#include <vector>

#include "audio/cues/cue_ids.h"
#include "objects/player/blast.h"
#include "objects/player/bullet.h"
#include "objects/player/player.h"
#include "objects/player/player_weapons.h"
#include "objects/type_ids.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using title::Bullet;
using title::Player;

// Walks the ring from the sentinel's next node until it is back at the sentinel. The shots come
// out in list order, which the volley test relies on to match shot i with table row i.
std::vector<Bullet*> Shots() {
  std::vector<Bullet*> out;
  title::ObjectList& list = title::object_lists[title::kListBullets];
  for (title::ListNode* n = list.next; n != &list; n = n->next) {
    out.push_back(static_cast<Bullet*>(n->owner));
  }
  return out;
}

int Blasts() {
  int count = 0;
  title::ObjectList& list = title::object_lists[title::kListBlasts];
  for (title::ListNode* n = list.next; n != &list; n = n->next) ++count;
  return count;
}

class PlayerWeaponsTest : public ActorTest {
 protected:
  // Puts the ship in slot 0 of side 0 with look index 0. The starting shield is taken away as well
  // as the appearing flag, so a hit in a test can kill.
  Player* Ship(int32_t look = 0, int32_t move_pad = 0, int32_t aim_pad = 0) {
    Player* p = title::player_spawn({0.0f, 0.0f}, move_pad, aim_pad, 0, 0, look, 0);
    p->flags &= ~title::kFlagAppearing;
    p->shield_time = 0.0f;
    return p;
  }
};

// A plain volley is the first three rows of the volley table, and a spread volley goes on through
// the seventh. The spread cue replaces the shot cue whether or not the ship has a look, as the
// last two rows show.
TEST_F(PlayerWeaponsTest, VolleyTable) {
  struct Case {
    const char* what;
    float spread_time;
    int32_t look, look_index;
    int shots;
    int32_t cue;
  };
  const Case cases[] = {
      {"plain ship", 0.0f, 0, 0, 3, title::cue_number(title::kCuePlayerShot)},
      {"look 2, look index 1", 0.0f, 2, 1, 3, title::cue_number(title::kCuePlayerShotLook1) + 1},
      {"spread", 3.0f, 0, 0, 7, title::cue_number(title::kCuePlayerSpreadShot)},
      {"spread with a look", 3.0f, 3, 2, 7, title::cue_number(title::kCuePlayerSpreadShot)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The look index reaches the volley through the slot's player number here, because Ship()
    // spawns with index 0.
    title::game_state.slots[0].player_number = c.look_index;
    Player* p = Ship(c.look);
    p->spread_time = c.spread_time;
    Cues().clear();
    // A direction off both axes, so that a swapped sine and cosine or a lost row offset changes
    // the angles.
    const float theta = 0.5f;
    title::player_fire(*p, {static_cast<float>(std::cos(theta)),
                            static_cast<float>(std::sin(theta))});
    const std::vector<Bullet*> shots = Shots();
    ASSERT_EQ(static_cast<int>(shots.size()), c.shots);
    for (int i = 0; i < c.shots; ++i) {
      const title::VolleyShot& row = title::kVolleyTable[i];
      EXPECT_EQ(shots[i]->kind, row.kind) << "row " << i + 1;
      EXPECT_NEAR(shots[i]->angle, theta + row.angle_offset, 1e-5f) << "row " << i + 1;
      EXPECT_NEAR(shots[i]->speed, row.speed * title::player_shot_speed_scale, 1e-3f);
      EXPECT_EQ(shots[i]->owner(), p);
    }
    // The whole cue list is compared, which shows one cue for the volley and not one for each
    // shot.
    EXPECT_EQ(Cues(), std::vector<int32_t>{c.cue});
    EXPECT_EQ(title::game_state.sides[0].weapon_used, 1);
    title::objects_delete_all();
    // The side's state outlives the row. A 1 left standing would let the next row pass even if its
    // volley never set it.
    title::game_state.sides[0].weapon_used = 0;
  }
}

// The interval is added to what is left of the cooldown and does not replace it. From -0.03 the
// next wait is 30 ms shorter, so a volley held up by frame timing does not slow the average rate
// of fire.
TEST_F(PlayerWeaponsTest, ALateVolleyShortensTheNextInterval) {
  Player* p = Ship();
  p->fire_cooldown = -0.03f;  // ran 30 ms past ready
  title::player_fire(*p, {1.0f, 0.0f});
  EXPECT_NEAR(p->fire_cooldown, title::player_fire_interval - 0.03f, 1e-6f);
}

TEST_F(PlayerWeaponsTest, ModeGates) {
  // Mode 4 never fires, plays nothing and leaves the cooldown alone.
  title::game_state.game_mode = title::kGameModeEdges;
  Player* p = Ship();
  title::player_fire(*p, {1.0f, 0.0f});
  EXPECT_TRUE(Shots().empty());
  EXPECT_TRUE(Cues().empty());
  EXPECT_EQ(p->fire_cooldown, 0.0f);

  // Mode 5 fires only while the ship overlaps a zone.
  title::game_state.game_mode = title::kGameModeZones;
  title::player_fire(*p, {1.0f, 0.0f});
  EXPECT_TRUE(Shots().empty());
  // The zone spans x from 10 to 50, so the ship's centre at the origin lies outside it. An overlap
  // is enough to allow fire; the centre need not be inside.
  ProbeEntity* zone = MakeProbe(30.0f, 0.0f, 20.0f, title::kTypeCaptureZone, 0);
  title::ListNode zone_node;
  zone_node.self_link();
  zone_node.append_to(title::object_lists[title::kListCaptureZones], zone);
  title::player_fire(*p, {1.0f, 0.0f});
  EXPECT_EQ(Shots().size(), 3u);
  // The node lives on this function's stack while the list is global, so it must leave the list
  // before the test returns.
  zone_node.unlink();
}

// A press counts once, on the way from released to held. The latch that ensures this also takes in
// a press made during the guard, so such a press is not saved up for later.
TEST_F(PlayerWeaponsTest, AHeldTriggerSetsOffOneBombAndAPressDuringTheGuardIsLost) {
  Player* p = Ship();
  SetTriggers(0, 0.0f, 1.0f);
  // A hundred updates with the trigger down cost one bomb of the three.
  for (int i = 0; i < 100; ++i) p->update();
  EXPECT_EQ(Blasts(), 1);
  EXPECT_EQ(title::game_state.sides[0].bombs, 2);
  EXPECT_EQ(CueCount(title::kCueBomb), 1);
  // Release and press again while the guard still runs: lost.
  p->bomb_guard_time = 0.5f;
  // The trigger is up for one full update, so what follows is a new press and only the guard can
  // refuse it.
  SetTriggers(0, 0.0f, 0.0f);
  p->update();
  SetTriggers(0, 1.0f, 0.0f);
  p->update();
  EXPECT_EQ(title::game_state.sides[0].bombs, 2);
  // Held on past the guard: still the same press, nothing.
  p->bomb_guard_time = 0.0f;
  p->update();
  EXPECT_EQ(title::game_state.sides[0].bombs, 2);
  // A new press after the guard: the next bomb.
  SetTriggers(0, 0.0f, 0.0f);
  p->update();
  // A pull of 0.8 counts as a press, so the trigger need not be fully down.
  SetTriggers(0, 0.8f, 0.0f);
  p->update();
  EXPECT_EQ(title::game_state.sides[0].bombs, 1);
}

TEST_F(PlayerWeaponsTest, AnEmptyPressPlaysItsCueOnceAndProtectsNothing) {
  title::game_state.sides[0].bombs = 0;
  Player* p = Ship();
  SetTriggers(0, 0.0f, 1.0f);
  // The trigger stays down through five updates, and the latch keeps the empty cue from repeating.
  for (int i = 0; i < 5; ++i) p->update();
  EXPECT_EQ(CueCount(title::kCueBombEmpty), 1);
  EXPECT_EQ(p->bomb_guard_time, 0.0f);
  EXPECT_EQ(Blasts(), 0);
  // The next frame's hit kills.
  ProbeEntity* enemy = MakeProbe(5.0f, 0.0f, 10.0f);
  // Ship() has removed the shield and the empty press set no guard, so nothing stands between this
  // contact and the ship.
  p->hit({enemy, enemy, title::kCauseContact});
  EXPECT_TRUE(p->dead());
}

TEST_F(PlayerWeaponsTest, EitherControllersTriggerBombs) {
  struct Case {
    const char* what;
    int32_t pad;
    float left, right;
  };
  const Case cases[] = {
      {"steering pad's right trigger", 0, 0.0f, 1.0f},
      {"steering pad's left trigger", 0, 1.0f, 0.0f},
      {"aiming pad's right trigger", 1, 0.0f, 1.0f},
      {"aiming pad's left trigger", 1, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    title::game_state.sides[0].bombs = 3;
    // Pad 0 steers and pad 1 aims, so the rows can tell the two controllers apart.
    Player* p = Ship(0, 0, 1);
    // Lets go of the trigger the row before left down, so only the pad under test can set off the
    // bomb.
    ReleaseAll();
    SetTriggers(c.pad, c.left, c.right);
    p->update();
    EXPECT_EQ(title::game_state.sides[0].bombs, 2) << c.what;
    title::objects_delete_all();
  }
}

TEST_F(PlayerWeaponsTest, ShoulderOptionMovesTheBombInput) {
  PadOptions(0) = title::kOptionDefaults | title::kOptionBombOnShoulders;
  Player* p = Ship();
  SetTriggers(0, 1.0f, 1.0f);
  // With the option on, both triggers fully down must leave the stock at 3.
  p->update();
  EXPECT_EQ(title::game_state.sides[0].bombs, 3);
  SetButtons(0, 0x0200);  // right shoulder
  p->update();
  EXPECT_EQ(title::game_state.sides[0].bombs, 2);
}

TEST_F(PlayerWeaponsTest, NoBombsModeIgnoresTheTriggers) {
  title::game_state.default_bombs = 0;
  title::game_state.mode_flags = title::kModeFlagNoBombs;
  title::game_state.sides[0].bombs = 0;
  Player* p = Ship();
  SetTriggers(0, 0.0f, 1.0f);
  p->update();
  EXPECT_TRUE(Cues().empty());
  // An empty stock alone would play the empty cue and take the press. A silent game and an
  // untouched latch show that the mode turns the input away before that.
  EXPECT_EQ(p->bomb_latch, 0);
}

TEST_F(PlayerWeaponsTest, FailedAllocationsSkipTheObjectButNotTheBookkeeping) {
  Player* p = Ship();
  // The arguments are how many allocations to let through and how many to fail after that, so this
  // loses all three bullets of a plain volley.
  title::world_alloc_inject_failures(0, 3);
  title::player_fire(*p, {1.0f, 0.0f});
  EXPECT_TRUE(Shots().empty());
  EXPECT_EQ(CueCount(title::kCuePlayerShot), 1);
  EXPECT_GT(p->fire_cooldown, 0.0f);
  title::world_alloc_inject_failures(0, 1);
  title::player_bomb(*p, 0.0f, 1.0f);
  EXPECT_EQ(Blasts(), 0);
  // The bomb is spent and heard even though its blast could not be made.
  EXPECT_EQ(title::game_state.sides[0].bombs, 2);
  EXPECT_EQ(CueCount(title::kCueBomb), 1);
}

}  // namespace
}  // namespace prismora::test
