// How a Player takes hits and dies: one table of hit situations, the death's bookkeeping, the
// all-down flag, the versus respawn point, and which shots reach a ship under each hit mode.
#include "audio/cues/cue_ids.h"
#include "objects/player/bullet.h"
#include "objects/type_ids.h"
#include "objects/enemies/attractor.h"
#include "objects/player/bullet_hits.h"
#include "objects/player/player.h"
#include "objects/player/player_damage.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using title::Player;

class PlayerDamageTest : public ActorTest {
 protected:
  // The slot number also picks the pads, while both ships stay on side 0. The shield is zeroed
  // because a new ship has one, which would absorb the first hit.
  Player* Ship(int32_t slot = 0, float x = 0.0f) {
    Player* p = title::player_spawn({x, 0.0f}, slot, slot, 0, slot, 0, 0);
    p->flags &= ~title::kFlagAppearing;
    p->shield_time = 0.0f;
    return p;
  }
};

TEST_F(PlayerDamageTest, HitTable) {
  enum Source { kEnemy, kShot, kSpinner, kAttractor };
  struct Case {
    const char* what;
    bool invulnerable;
    float guard, shield;
    int32_t mode;
    Source source;
    // A killed source gets a kill message, which the probe counts; a removed one just dies, with
    // its kill count left at 0.
    bool player_dies, source_killed, source_removed;
    int deaths, shield_kills;
    uint8_t shield_used;
    int32_t cue;  // the one cue the hit plays, 0 for none
  };
  // Invulnerability and the bomb guard leave the source alive and play no cue. A shield kills an
  // entity and counts a shield kill, but only removes a shot. The two mode 6 and 7 Spinner rows
  // differ in the mode alone: the touch is harmless in 7 and deadly in 6.
  const Case cases[] = {
      {"invulnerable", true, 0.0f, 0.0f, 0, kEnemy, false, false, false, 0, 0, 0, 0},
      {"bomb guard", false, 0.5f, 0.0f, 0, kEnemy, false, false, false, 0, 0, 0, 0},
      {"shield against an entity", false, 0.0f, 2.0f, 0, kEnemy, false, true, false, 0, 1, 1,
       title::cue_number(title::kCueShieldAbsorb)},
      {"shield against a shot", false, 0.0f, 2.0f, 0, kShot, false, false, true, 0, 0, 1,
       title::cue_number(title::kCueShieldAbsorb)},
      {"unshielded", false, 0.0f, 0.0f, 0, kEnemy, true, false, true, 1, 0, 0,
       title::cue_number(title::kCuePlayerDeath)},
      {"mode 7, Spinner", false, 0.0f, 0.0f, 7, kSpinner, false, false, false, 0, 0, 0, 0},
      {"mode 7, Attractor", false, 0.0f, 0.0f, 7, kAttractor, false, false, false, 0, 0, 0, 0},
      {"mode 6, Spinner", false, 0.0f, 0.0f, 6, kSpinner, true, false, true, 1, 0, 0,
       title::cue_number(title::kCuePlayerDeath)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deaths, shield kills and shield use are compared as totals, so each row has to start from a
    // fresh game.
    ResetGame();
    title::game_state.game_mode = title::game_mode_from_number(c.mode);
    title::player_invulnerable.value = c.invulnerable ? 1 : 0;
    Player* p = Ship();
    p->bomb_guard_time = c.guard;
    p->shield_time = c.shield;
    // A shot is no probe and has no kill count, so `enemy` stays null for it while `source` holds
    // whatever touches the ship.
    ProbeEntity* enemy = nullptr;
    title::GameObject* source = nullptr;
    switch (c.source) {
      case kEnemy: source = enemy = MakeProbe(10.0f, 0.0f, 10.0f); break;
      case kSpinner: source = enemy = MakeProbe(10.0f, 0.0f, 10.0f, title::kTypeSpinner); break;
      case kAttractor:
        source = enemy = MakeProbe(10.0f, 0.0f, 10.0f, title::kTypeAttractor);
        break;
      case kShot:
        source = title::bullet_spawn({10.0f, 0.0f}, {0.0f, 0.0f}, title::kBulletEnemy, 0, 3.1f,
                                     100.0f);
        break;
    }
    // Cues from setting up the row are dropped here, so the list below holds only what the touch
    // played.
    Cues().clear();
    p->harmful_touch(source);
    EXPECT_EQ(p->dead(), c.player_dies);
    if (enemy != nullptr) {
      EXPECT_EQ(enemy->kills, c.source_killed ? 1 : 0);
      if (c.source_killed) {
        EXPECT_EQ(enemy->last.source, p);
        EXPECT_EQ(enemy->last.attacker, p);
        EXPECT_EQ(enemy->last.cause, title::kCauseContact);
      }
    }
    // Death alone does not tell a kill from a removal; the kill count checked above does that for
    // probes.
    EXPECT_EQ(source->dead(), c.source_killed || c.source_removed);
    EXPECT_EQ(title::game_state.sides[0].deaths, c.deaths);
    EXPECT_EQ(title::game_state.sides[0].shield_kills, c.shield_kills);
    EXPECT_EQ(title::game_state.sides[0].shield_used, c.shield_used);
    if (c.cue == 0) {
      EXPECT_TRUE(Cues().empty());
    } else {
      // Comparing the whole list also fails on a second or repeated cue.
      EXPECT_EQ(Cues(), std::vector<int32_t>{c.cue});
    }
    title::objects_delete_all();
  }
  // The setting is global, so it is cleared for the tests that follow.
  title::player_invulnerable.value = 0;
}

TEST_F(PlayerDamageTest, OnlyTheLastLiveDeathSetsAllDown) {
  Player* a = Ship(0, -100.0f);
  Player* b = Ship(1, 100.0f);
  title::game_state.slots[0].award_count = 20;
  // The first death copies this delay into its slot's respawn wait, which is why 2.5 is expected
  // there.
  title::game_state.respawn_delay = 2.5f;
  ProbeEntity* e1 = MakeProbe(-90.0f, 0.0f, 10.0f);
  // The other ship is still alive at this point, so the flag must stay 0 until the second hit.
  a->hit({e1, e1, title::kCauseContact});
  EXPECT_EQ(title::all_players_down, 0);
  EXPECT_EQ(title::game_state.slots[0].respawn_wait, 2.5f);
  EXPECT_EQ(title::game_state.slots[0].count_display_timer, title::player_award_hold_time);
  ProbeEntity* e2 = MakeProbe(90.0f, 0.0f, 10.0f);
  b->hit({e2, e2, title::kCauseContact});
  EXPECT_EQ(title::all_players_down, 1);
  // Both ships belong to side 0, so their deaths add up there although they use different slots.
  EXPECT_EQ(title::game_state.sides[0].deaths, 2);
  // Each killer was ghosted (removed) without a kill message.
  EXPECT_TRUE(e1->dead() && e2->dead());
  EXPECT_EQ(e1->kills + e2->kills, 0);
}

// Counts the nodes of a circular list whose head is not an entry. An empty list's head points to
// itself, so the loop ends at once with 0.
int ListSize(int32_t list) {
  int n = 0;
  title::ObjectList& l = title::object_lists[list];
  for (title::ListNode* node = l.next; node != &l; node = node->next) ++n;
  return n;
}

TEST_F(PlayerDamageTest, DeathGhostsTheKillerAndShowsTheShipsEffectWithoutAward) {
  Player* p = Ship(0, 0.0f);
  ProbeEntity* killer = MakeProbe(10.0f, 0.0f, 10.0f);
  title::game_state.sides[0].score = 0;
  p->hit({killer, killer, title::kCauseContact});
  EXPECT_TRUE(killer->dead());
  EXPECT_EQ(killer->kills, 0) << "the killer is ghosted, not killed";
  EXPECT_GE(ListSize(title::kListShapeGhosts), 1);
  EXPECT_EQ(ListSize(title::kListKillMarkers), 1) << "the ship's own kill marker";
  EXPECT_EQ(title::game_state.sides[0].score, 0u) << "no award for the ship's death";
  EXPECT_TRUE(p->dead());
  // The head of the delete queue is the newest entry, so finding the ship there means the killer
  // was queued before it.
  EXPECT_EQ(title::deferred_delete_head, p) << "the ship queues itself last";
}

TEST_F(PlayerDamageTest, VersusDeathMovesTheSpawnPointAndMarksReentry) {
  title::game_state.multiplayer = 1;
  title::game_state.side_count = 2;
  Player* p = Ship(1, 123.0f);
  // Any value other than the ship's 123 would do: the check below needs the death to overwrite it.
  title::game_state.slots[1].rest_position.x = -5.0f;
  // Calling kill directly with neither source nor attacker also covers a death that has nothing to
  // ghost.
  p->kill({nullptr, nullptr, title::kCauseContact});
  EXPECT_EQ(title::game_state.slots[1].rest_position.x, 123.0f);
  EXPECT_EQ(title::game_state.slots[1].reentry, 1);
  EXPECT_TRUE(p->dead());
  // Without a source nothing is ghosted.
  EXPECT_EQ(CueCount(title::kCuePlayerDeath), 1);
  // The death sounds from where the ship died.
  EXPECT_EQ(Record().placed, std::vector<float>{123.0f});
}

TEST_F(PlayerDamageTest, ShotsReachingAShipUnderEachHitMode) {
  // An enemy shot always hurts a ship; a player's shot never touches one (ships are not harmful).
  struct Case {
    int32_t mode;
    bool enemy_shot;
    bool ship_dies;
  };
  const Case cases[] = {
      {0, true, true},  {1, true, true},  {2, true, true},  {3, true, true},
      {0, false, false}, {1, false, false}, {2, false, false},
  };
  for (const Case& c : cases) {
    ResetGame();
    title::game_state.hit_mode = c.mode;
    Player* p = Ship(0, 0.0f);
    // The second ship stands at -200, outside the stretch from -40 to 40 that the shot sweeps, so
    // only the first can be struck.
    Player* other = Ship(1, -200.0f);
    const uint32_t kind = c.enemy_shot ? title::kBulletEnemy : title::kBulletSide;
    title::Bullet* b =
        title::bullet_spawn({-40.0f, 0.0f}, {0.0f, 0.0f}, kind, 0, 0.0f, 100.0f);
    if (!c.enemy_shot) b->target = other;
    // Previous and current position are set by hand to make one 80-unit sweep across the ship at
    // 0. The step then judges that path without the shot having to fly it.
    b->prev_x = -40.0f;
    b->position = {40.0f, 0.0f};
    title::bullet_step(*b);
    EXPECT_EQ(p->dead(), c.ship_dies) << "mode " << c.mode << ", enemy shot " << c.enemy_shot;
    title::objects_delete_all();
  }
}

TEST_F(PlayerDamageTest, PlayerShotsUnderEachHitMode) {
  struct Case {
    int32_t mode;
    int hits, credited, impacts;
  };
  // Modes 0, 1 and 2 each raise a different one of the probe's three counters, once; mode 3 raises
  // none of them. Checking all three catches a shot reported in two ways.
  const Case cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}, {3, 0, 0, 0}};
  for (const Case& c : cases) {
    ResetGame();
    title::game_state.hit_mode = c.mode;
    Player* p = Ship(0, -200.0f);
    ProbeEntity* enemy = MakeProbe(0.0f, 0.0f, 10.0f);
    title::Bullet* b =
        title::bullet_spawn({-40.0f, 0.0f}, {0.0f, 0.0f}, title::kBulletSide, 0, 0.0f, 100.0f);
    b->target = p;
    b->prev_x = -40.0f;
    b->position = {40.0f, 0.0f};
    // One step both reports the strike to the probe and uses up the shot, so the counters and the
    // shot's death can be read straight after it.
    title::bullet_step(*b);
    EXPECT_EQ(enemy->hits, c.hits) << "mode " << c.mode;
    EXPECT_EQ(enemy->credited, c.credited) << "mode " << c.mode;
    EXPECT_EQ(enemy->impacts, c.impacts) << "mode " << c.mode;
    EXPECT_TRUE(b->dead()) << "the shot is consumed in every mode";
    title::objects_delete_all();
  }
}

TEST_F(PlayerDamageTest, CommandsCreditSideZero) {
  // Lives and bombs start at different counts, so an award that went to the wrong one would show
  // in the totals.
  title::game_state.sides[0].lives = 2;
  title::game_state.sides[0].bombs = 1;
  title::player_award_extra_life();
  title::player_award_extra_bomb();
  EXPECT_EQ(title::game_state.sides[0].lives, 3);
  EXPECT_EQ(title::game_state.sides[0].bombs, 2);
  EXPECT_EQ(title::game_state.sides[0].lives_flash, 1.0f);
  EXPECT_EQ(title::game_state.sides[0].bombs_flash, 1.0f);
  // The list is compared in order: the life's cue comes first because its command ran first.
  EXPECT_EQ(Cues(), (std::vector<int32_t>{title::cue_number(title::kCueExtraLife), title::cue_number(title::kCueExtraBomb)}));
}

}  // namespace
}  // namespace prismora::test
