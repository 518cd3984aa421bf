// The questions asked about the players: nearest, target to chase, the lead player, any alive.
#include <gtest/gtest.h>

#include "objects/player_queries.h"
#include "tests/game/kill_fixtures.h"

namespace {

using prismora::test::MakePlayer;
using prismora::test::MakeTraced;
using title::PlayerBase;

class PlayerQueries : public prismora::test::KillWorld {};

TEST_F(PlayerQueries, NearestSkipsSelfDeadAndTimerSevenAndTiesGoToTheEarlier) {
  title::GameObject* enemy = MakeTraced(0);
  PlayerBase* a = MakePlayer(10.0f, 0.0f);
  PlayerBase* b = MakePlayer(-10.0f, 0.0f);  // as near as a, later in the list
  PlayerBase* c = MakePlayer(3.0f, 0.0f);
  PlayerBase* d = MakePlayer(1.0f, 0.0f);
  struct Case {
    const char* what;
    const title::GameObject* asker;
    PlayerBase* dead;
    PlayerBase* timer7;
    PlayerBase* expected;
  };
  const Case cases[] = {
      {"the nearest", enemy, nullptr, nullptr, d},
      {"a dead one is skipped", enemy, d, nullptr, c},
      {"one under timer 7 is skipped", enemy, nullptr, d, c},
      {"a player asking never gets itself", d, nullptr, nullptr, c},
      {"ties: the earlier in the list", enemy, d, c, a},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (PlayerBase* p : {a, b, c, d}) {
      p->flags &= ~title::kFlagDead;
      p->freeze_time = 0.0f;
    }
    if (k.dead != nullptr) k.dead->flags |= title::kFlagDead;
    if (k.timer7 != nullptr) k.timer7->freeze_time = 1.0f;
    EXPECT_EQ(title::player_nearest_alive(*k.asker), k.expected);
  }
}

TEST_F(PlayerQueries, PickTargetSwitchesAwayFromTheCurrentTarget) {
  title::GameObject* enemy = MakeTraced(0);
  PlayerBase* a = MakePlayer(100.0f, 0.0f);
  PlayerBase* b = MakePlayer(1.0f, 0.0f);
  EXPECT_EQ(title::player_pick_target(*enemy), b);  // no target: the nearest
  enemy->target = b;
  EXPECT_EQ(title::player_pick_target(*enemy), a);  // the first live one that is not it
  a->flags |= title::kFlagDead;
  EXPECT_EQ(title::player_pick_target(*enemy), nullptr);  // its target is the only live one
}

TEST_F(PlayerQueries, LeadPlayerAndAliveChecks) {
  EXPECT_EQ(title::player_find_highest(), nullptr);
  EXPECT_FALSE(title::player_any_alive());
  EXPECT_EQ(title::player_slots_all_dead(), 1);

  PlayerBase* late = MakePlayer(0.0f, 0.0f);
  late->created_stamp = 5.0f;
  PlayerBase* early = MakePlayer(0.0f, 0.0f);
  early->created_stamp = 2.0f;
  title::game_state.slot_count = 2;
  title::game_state.slots[0].player = late;
  title::game_state.slots[1].player = early;
  EXPECT_EQ(title::player_find_highest(), early);
  title::player_mark_leader();
  EXPECT_EQ(early->shield_time, title::leader_shield_time);
  EXPECT_EQ(late->shield_time, 0.0f);
  EXPECT_TRUE(title::player_any_alive());
  EXPECT_EQ(title::player_slots_all_dead(), 0);

  early->flags |= title::kFlagDead;
  late->flags |= title::kFlagDead;
  EXPECT_EQ(title::player_find_highest(), nullptr);
  EXPECT_FALSE(title::player_any_alive());
  EXPECT_EQ(title::player_slots_all_dead(), 1);
  title::game_state.slot_count = 0;
  EXPECT_EQ(title::player_slots_all_dead(), 1);
}

}  // namespace

namespace {

// A slot or side index read from a player is a fault when out of range: asserted in debug builds,
// clamped to the four records otherwise.
TEST(PlayerRecordIndex, OutOfRangeIsClampedToTheFourRecords) {
  struct Case {
    int32_t index;
    int32_t expected;
  };
  for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{7, 3}, Case{-2, 0}}) {
    SCOPED_TRACE(c.index);
    if (c.index >= 0 && c.index < title::kMaxPlayerSlots) {
      EXPECT_EQ(title::player_record_index(c.index), c.expected);
      continue;
    }
    int32_t got = -1;
    EXPECT_DEBUG_DEATH(got = title::player_record_index(c.index), "out of range");
#ifdef NDEBUG
    EXPECT_EQ(got, c.expected);
#else
    (void)got;
#endif
  }
}

}  // namespace
