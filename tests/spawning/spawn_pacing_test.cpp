// Spawn pacing: what bombs and deaths take off the level and clear, the kill weights, the reset
// that keeps the cooldowns, whether a side may still score, and tallies that saturate.
#include <gtest/gtest.h>

#include <limits>

#include "objects/kill_award.h"
#include "flow/game_rules.h"
#include "objects/game_state.h"
#include "flow/spawn_constants.h"
#include "tests/spawning/spawn_fixtures.h"

namespace spawn_test {
namespace {

using title::spawn_pacing;

// The two ends of the tally range, for the tests that push a sum past them.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

class SpawnPacingTest : public SpawnTest {
 protected:
  // The base set-up has to run first: it resets the game state that the next two lines write. They
  // leave the whole 180 seconds to play unless a test moves the clock.
  void SetUp() override {
    SpawnTest::SetUp();
    title::game_state.time_limit = 180.0f;
    title::game_state.game_clock = 0.0f;
  }
  // Timers and tallies away from their reset values, so a clear shows.
  static void Busy(int32_t level) {
    spawn_pacing.level = level;
    spawn_pacing.wave_timer = 4.0f;
    spawn_pacing.resume_delay = 0.25f;
    spawn_pacing.kill_weight = 12;
    spawn_pacing.collected = 9;
  }
};

// Both calls lower the level, set their own resume delay and clear the wave timer and both
// tallies. The cut for a death grows as time runs out: level 40 loses 8 with 150 seconds left, 14
// with 90, 20 with 45 and 28 with 10. Cuts are limited too, so level 225 loses 30 and a bomb takes
// 10 from level 100. Level 0 stays at 0.
TEST_F(SpawnPacingTest, BombsAndDeathsLowerTheLevelByTheirCuts) {
  struct Case {
    const char* what;
    bool bomb;
    float time_left;
    int32_t level;
    int32_t after;
    float resume_delay;
  };
  const Case cases[] = {
      {"bomb at level 0", true, 100.0f, 0, 0, title::kBombDelay},
      {"bomb, cut 6", true, 100.0f, 20, 14, title::kBombDelay},
      {"bomb, cut above 10", true, 100.0f, 100, 90, title::kBombDelay},
      {"death, cut 45 capped at 30", false, 150.0f, 225, 195, title::kDeathDelay},
      {"death, cut 3", false, 150.0f, 15, 12, title::kDeathDelay},
      {"death, more than the high mark left", false, 150.0f, 40, 32, title::kDeathDelay},
      {"death, more than the middle mark", false, 90.0f, 40, 26, title::kDeathDelay},
      {"death, more than the low mark", false, 45.0f, 40, 20, title::kDeathDelay},
      {"death, at the end", false, 10.0f, 40, 12, title::kDeathDelay},
      {"death at level 0", false, 10.0f, 0, 0, title::kDeathDelay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rules work from the time left, so the clock is set back from the limit: 150 seconds left
    // means a clock of 30.
    title::game_state.game_clock = title::game_state.time_limit - c.time_left;
    Busy(c.level);
    if (c.bomb) {
      title::spawn_pacing_relief();
    } else {
      title::spawn_pacing_on_player_death();
    }
    EXPECT_EQ(spawn_pacing.level, c.after);
    EXPECT_EQ(spawn_pacing.resume_delay, c.resume_delay);
    EXPECT_EQ(spawn_pacing.wave_timer, title::kTimerRest);
    EXPECT_EQ(spawn_pacing.kill_weight, 0);
    EXPECT_EQ(spawn_pacing.collected, 0);
  }
}

// With a live player in another slot, the level falls from 30 to 10 and from 100 to 50, and from
// 10 it stops at 0. The values set by Busy must all survive, since play goes on without a pause.
TEST_F(SpawnPacingTest, AVersusDeathWithATeamMateAliveOnlyLowersTheLevel) {
  title::game_state.multiplayer = 1;
  title::game_state.slot_count = 2;
  title::game_state.slots[1].player = AddPlayer({0.0f, 0.0f});
  struct Case {
    int32_t level;
    int32_t after;
  };
  for (const Case c : {Case{10, 0}, Case{30, 10}, Case{100, 50}}) {
    SCOPED_TRACE(c.level);
    Busy(c.level);
    title::spawn_pacing_on_player_death();
    EXPECT_EQ(spawn_pacing.level, c.after);
    EXPECT_EQ(spawn_pacing.resume_delay, 0.25f);
    EXPECT_EQ(spawn_pacing.wave_timer, 4.0f);
    EXPECT_EQ(spawn_pacing.kill_weight, 12);
    EXPECT_EQ(spawn_pacing.collected, 9);
  }
  // Nobody left alive: the single-player rule.
  title::game_state.slots[1].player->flags |= title::kFlagDead;
  Busy(40);
  title::spawn_pacing_on_player_death();
  EXPECT_EQ(spawn_pacing.level, 32);
  EXPECT_EQ(spawn_pacing.kill_weight, 0);
}

TEST_F(SpawnPacingTest, KillWeightsByTheVictimsType) {
  struct Case {
    int32_t type_id;
    int32_t weight;
  };
  const Case cases[] = {{2, 2},  {22, 2}, {6, 4},  {9, 4},  {13, 8}, {18, 1},
                        {33, 1}, {3, 0},  {24, 0}, {1, 0},  {37, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type_id);
    title::GameObject* victim = title::world_alloc<title::GameObject>(
        title::Point2{}, title::object_type_from_number(c.type_id));
    // Starting from 5 shows that the weight is added and not stored: type 13 weighs 8 and gives
    // 13.
    spawn_pacing.kill_weight = 5;
    title::gameplay_add_kill_weight(victim);
    EXPECT_EQ(spawn_pacing.kill_weight, 5 + c.weight);
  }
  // The last case above weighs 0 and leaves the tally at 5, which this check relies on. A null
  // victim must not change it.
  title::gameplay_add_kill_weight(nullptr);
  EXPECT_EQ(spawn_pacing.kill_weight, 5);
}

TEST_F(SpawnPacingTest, TalliesSaturateInsteadOfOverflowing) {
  title::GameObject* leader =
      title::world_alloc<title::GameObject>(title::Point2{}, title::kTypeTailLeader);
  // Only 3 below the top, so any weight above 3 would overflow a plain sum.
  spawn_pacing.kill_weight = kMax - 3;
  title::gameplay_add_kill_weight(leader);
  EXPECT_EQ(spawn_pacing.kill_weight, kMax);
  // Adding -5 here would end 3 below the lowest value, so the tally has to stop there.
  spawn_pacing.collected = kMin + 2;
  title::gameplay_counter_add(-5);
  EXPECT_EQ(spawn_pacing.collected, kMin);
  spawn_pacing.collected = 3;
  title::gameplay_counter_add(-5);
  EXPECT_EQ(spawn_pacing.collected, -2) << "a negative amount lowers it";
  EXPECT_EQ(title::saturating_sub(kMin, 1), kMin);
  // Negating kMin gives a value one above kMax, so the result has to be held at kMax.
  EXPECT_EQ(title::saturating_sub(0, kMin), kMax);
}

TEST_F(SpawnPacingTest, TheResetClearsTheGameButKeepsTheCooldowns) {
  Busy(33);
  // The cooldowns get different values, so a reset that cleared or mixed them up would show.
  spawn_pacing.attractor_cooldown = 3;
  spawn_pacing.gate_cooldown = 1;
  title::spawn_seen_flags[4] = 1;
  title::spawn_state_reset();
  EXPECT_EQ(spawn_pacing.level, 0);
  EXPECT_EQ(spawn_pacing.wave_timer, title::kTimerRest);
  EXPECT_EQ(spawn_pacing.resume_delay, title::kStartDelay);
  EXPECT_EQ(spawn_pacing.kill_weight, 0);
  EXPECT_EQ(spawn_pacing.collected, 0);
  EXPECT_EQ(spawn_pacing.attractor_cooldown, 3);
  EXPECT_EQ(spawn_pacing.gate_cooldown, 1);
  EXPECT_EQ(title::spawn_seen_flags[4], 0);
}

// End condition 2 looks at the clock alone: at 180 of 180 seconds the answer is no, even with 3
// lives and a team-mate. Condition 0 needs a life left, or a team-mate who is in play or alive.
// Condition 1 refuses whatever else is set.
TEST_F(SpawnPacingTest, WhoMayStillScore) {
  Ship* me = AddPlayer({0.0f, 0.0f});
  me->side = 1;
  title::game_state.slots[0].in_play = 0;  // the player's own slot: it is the one scoring
  title::game_state.sides[1].member_count = 2;
  title::game_state.sides[1].member_slots[0] = 0;
  title::game_state.sides[1].member_slots[1] = 2;
  struct Case {
    const char* what;
    int32_t end_condition;
    float clock;
    int32_t lives;
    uint8_t mate_in_play;
    bool mate_alive;
    bool can;
  };
  const Case cases[] = {
      {"clock running", 2, 100.0f, 0, 0, false, true},
      {"clock run out", 2, 180.0f, 3, 1, true, false},
      {"lives left", 0, 0.0f, 1, 0, false, true},
      {"no lives, a team-mate in play", 0, 0.0f, 0, 1, false, true},
      {"no lives, a team-mate alive", 0, 0.0f, 0, 0, true, true},
      {"no lives, nobody", 0, 0.0f, 0, 0, false, false},
      {"no end by rule", 1, 0.0f, 3, 1, true, false},
  };
  // This ship exists in every case, but it counts only when slot 2 points to it.
  Ship* mate = AddPlayer({50.0f, 0.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::game_state.end_condition = c.end_condition;
    title::game_state.game_clock = c.clock;
    title::game_state.sides[1].lives = c.lives;
    title::game_state.slots[2].in_play = c.mate_in_play;
    title::game_state.slots[2].player = c.mate_alive ? mate : nullptr;
    EXPECT_EQ(title::player_can_continue(me), c.can);
  }
  title::game_state.end_condition = 0;
  title::game_state.sides[1].lives = 0;
  // Slot 2 is still in play with a live player from the last case, so the refusal comes from the
  // member count of 0.
  title::game_state.sides[1].member_count = 0;
  EXPECT_FALSE(title::player_can_continue(me)) << "a side without members";
  EXPECT_FALSE(title::player_can_continue(nullptr));
}

}  // namespace
}  // namespace spawn_test
