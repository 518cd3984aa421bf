// Joins, the sweep, the lead changes and the end conditions.
#include <vector>

#include "audio/cues/cue_ids.h"
#include "flow/flow_constants.h"
#include "flow/frame_steps.h"
#include "flow/game_setup.h"
#include "objects/game_object.h"
#include "objects/side_ranking.h"
#include "tests/flow/flow_fixtures.h"

namespace {

using title::game_state;

// The tests start a mode, bend game_state into the situation they need, and then call single frame
// steps by hand, so one call stands for one frame. Results are read from game_state and from the
// log of played cues, both of which are global. The changes have to come after StartMode(), as the
// start writes its own rules into the same state. The leader scan is tested apart, as a plain
// function on an array of scores.
class JoinsAndEndsTest : public flow_test::FlowTest {
 protected:
  // The cue log is cleared after the start, so the tests can compare the whole log with the cues
  // of the steps they call.
  static void StartMode(void (*setup)()) {
    title::session.owner_pad = 0;
    title::session.state = title::kSessionClaimed;
    title::session_set_setup_callback(setup);
    title::game_start();
    title::audio_cues_clear();
  }
};

TEST_F(JoinsAndEndsTest, EndConditionInPlayAndLivesDecideTheJoin) {
  struct Case {
    const char* what;
    int32_t end_condition;
    uint8_t in_play;
    int32_t lives;
    bool joins;
    int32_t lives_after;
  };
  // Under end condition 0 a slot that is not in play pays one life, so 2 becomes 1, and with 0
  // lives no player is made. A slot already in play joins with 0 lives and the count stays at 0.
  // Conditions 1 and 2 do not look at lives.
  const Case cases[] = {
      {"in play joins free", 0, 1, 0, true, 0},
      {"on lives: a life is taken", 0, 0, 2, true, 1},
      {"on lives: no life, no join", 0, 0, 0, false, 0},
      {"by clock: joins without touching lives", 2, 0, 0, true, 0},
      {"no end condition: joins", 1, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    StartMode(title::mode_start_1);
    // Mode 1 starts with end condition 0 and three lives, so the row's values must replace them
    // before the step runs.
    game_state.end_condition = c.end_condition;
    game_state.slots[0].in_play = c.in_play;
    game_state.sides[0].lives = c.lives;
    title::joins_step();
    EXPECT_EQ(game_state.slots[0].player != nullptr, c.joins) << c.what;
    EXPECT_EQ(game_state.sides[0].lives, c.lives_after) << c.what;
    EXPECT_EQ(title::audio_cue_count(title::kCuePlayerJoin), c.joins ? 1 : 0) << c.what;
  }
}

TEST_F(JoinsAndEndsTest, VersusJoinsPlayOneCuePerPlayer) {
  StartMode(title::mode_start_1);
  game_state.multiplayer = 1;
  game_state.side_count = 2;
  game_state.slot_count = 2;
  // The copy gives slot 1 the settings of a slot that was properly set up. The player pointer is
  // then cleared so that the slot counts as waiting to join.
  game_state.slots[1] = game_state.slots[0];
  game_state.slots[1].player = nullptr;
  game_state.slots[0].player_number = 0;
  game_state.slots[1].player_number = 2;
  game_state.slots[1].side = 1;
  title::joins_step();
  // The cues come in slot order and follow the player number, not the slot index: number 0 gives
  // 86 and number 2 gives 88.
  EXPECT_EQ(title::audio_cues_played(), (std::vector<int32_t>{86, 88}));
}

TEST_F(JoinsAndEndsTest, WaitsAreCappedWhenNobodyIsAliveUnlessOneIsAlreadyShorter) {
  struct Case {
    float a, b;
    float a_after, b_after;
  };
  // Waits of 3 and 5 seconds are both cut to 1. With 0.5 and 3, one player is due back within the
  // cap already, so neither wait is changed.
  const Case cases[] = {{3.0f, 5.0f, 1.0f, 1.0f}, {0.5f, 3.0f, 0.5f, 3.0f}};
  for (const Case& c : cases) {
    SetUp();
    StartMode(title::mode_start_1);
    game_state.slot_count = 2;
    game_state.slots[0].respawn_wait = c.a;
    game_state.slots[1] = game_state.slots[0];
    game_state.slots[1].respawn_wait = c.b;
    title::joins_step();
    const float ft = title::frame_time;
    // The same step also counts the wait down, so one frame time is taken off after the cap: 3
    // becomes 1 and then 1 - ft.
    EXPECT_FLOAT_EQ(game_state.slots[0].respawn_wait, c.a_after - ft) << c.a;
    EXPECT_FLOAT_EQ(game_state.slots[1].respawn_wait, c.b_after - ft) << c.b;
  }
}

TEST_F(JoinsAndEndsTest, TheSweepComesOncePerLossOfAllPlayers) {
  StartMode(title::mode_start_1);
  title::joins_step();
  ASSERT_NE(game_state.slots[0].player, nullptr);
  // A player's join arms the sweep, so it cannot come before somebody has been alive.
  EXPECT_EQ(game_state.sweep_armed, 1);
  title::object_defer_delete(game_state.slots[0].player);
  // Several frames pass without a player, yet one cue is expected, because the sweep does not
  // repeat until it is armed again.
  for (int f = 0; f < 3; ++f) title::arena_sweep_step();
  EXPECT_EQ(title::audio_cue_count(title::kCueArenaSweep), 1);
}

TEST_F(JoinsAndEndsTest, EndsByTimeByLivesAndByTheVersusRule) {
  // By time: in the frame the clock reaches the limit.
  StartMode(title::mode_start_0);
  // The limit itself counts as reached: 0.01 below it the game goes on, and at exactly the limit
  // it ends.
  game_state.game_clock = title::kTimeLimitMode0 - 0.01f;
  title::end_conditions_step();
  EXPECT_EQ(game_state.end_reached, 0);
  game_state.game_clock = title::kTimeLimitMode0;
  title::end_conditions_step();
  EXPECT_EQ(game_state.end_reached, 1);
  EXPECT_TRUE(title::session_gameplay_held());
  // The game has already ended, so this call must add no cues to the log.
  title::end_conditions_step();
  EXPECT_EQ(title::audio_cues_played(), (std::vector<int32_t>{1, 37})) << "end cues play once";

  // By lives: nobody alive, nobody in play, no life left.
  SetUp();
  StartMode(title::mode_start_1);
  // No joins_step() has run, so nobody is alive. One remaining life still allows a join and keeps
  // the game going.
  game_state.slots[0].in_play = 0;
  game_state.sides[0].lives = 1;
  title::end_conditions_step();
  EXPECT_EQ(game_state.end_reached, 0);
  game_state.sides[0].lives = 0;
  title::end_conditions_step();
  EXPECT_EQ(game_state.end_reached, 1);

  struct Case {
    const char* what;
    uint64_t last_side_score, other_score;
    std::vector<int32_t> cues;
    uint8_t ended;
  };
  // Side 1 is out of lives and side 0 is the last one left. With 500 against 300 it can no longer
  // be overtaken, so the game ends. At 300 against 500, or level at 500, it plays on to catch up
  // and hears cue 90.
  const Case cases[] = {
      {"a leading last side wins", 500, 300, {81, 1, 37}, 1},
      {"a trailing last side is warned once", 300, 500, {90}, 0},
      {"a tie counts as trailing", 500, 500, {90}, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    StartMode(title::mode_start_1);
    game_state.multiplayer = 1;
    game_state.side_count = 2;
    game_state.slots[0].in_play = 0;
    game_state.sides[0].lives = 1;
    game_state.sides[0].score = c.last_side_score;
    game_state.sides[1].lives = 0;
    game_state.sides[1].score = c.other_score;
    // The step runs twice to show that neither the warning nor the end cues repeat.
    title::end_conditions_step();
    title::end_conditions_step();
    EXPECT_EQ(title::audio_cues_played(), c.cues) << c.what;
    EXPECT_EQ(game_state.end_reached, c.ended) << c.what;
  }
}

TEST(LeaderScan, TheUniqueHighestScoreLeads) {
  struct Case {
    std::vector<uint64_t> scores;
    int32_t leader;
  };
  // A tie matters only at the top: in 100, 100, 200 the later 200 leads alone, while 200, 100, 200
  // has no leader and gives -1. A single side leads by itself.
  const Case cases[] = {{{100, 100, 200}, 2}, {{200, 200, 100}, -1}, {{100, 200, 200}, -1},
                        {{200, 100, 200}, -1}, {{100, 300, 200}, 1},  {{5}, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(title::leader_scan(c.scores.data(), static_cast<int32_t>(c.scores.size())),
              c.leader);
  }
}

TEST_F(JoinsAndEndsTest, ANewLeaderPlaysTheCueOfItsPlayerNumber) {
  StartMode(title::mode_start_1);
  game_state.multiplayer = 1;
  game_state.side_count = 2;
  game_state.slot_count = 3;
  for (int32_t s = 0; s < 3; ++s) game_state.slots[s] = game_state.slots[0];
  game_state.slots[0].side = 0;
  game_state.slots[1].side = 1;
  game_state.slots[1].player_number = 3;
  game_state.slots[2].side = 1;
  game_state.slots[2].player_number = 1;
  // Side 1 moves ahead with 100 to 0. It owns slots 1 and 2, but the change of lead plays a single
  // cue.
  game_state.sides[1].score = 100;
  title::lead_change_step();
  // Slot 1 sets n = 3; slot 2's index 2 is at most 3, so n = 2.
  EXPECT_EQ(title::audio_cues_played(), (std::vector<int32_t>{84}));
  title::lead_change_step();
  EXPECT_EQ(title::audio_cues_played().size(), 1u) << "the same leader again plays nothing";
  // Level scores take the lead away, so the leader becomes -1 without a cue.
  game_state.sides[0].score = 100;
  title::lead_change_step();
  EXPECT_EQ(game_state.leader_side, -1);
  EXPECT_EQ(title::audio_cues_played().size(), 1u) << "a tie plays nothing";
}

// The periodic refresh of the rank labels counts from the start of each game: a count a previous
// game left behind must not show the labels within the first moments of the next.
TEST_F(JoinsAndEndsTest, EveryGameCountsTheRankRefreshFromItsStart) {
  // This is set before the start on purpose. If the start kept it, the refresh would come after
  // about 0.1 seconds and the final check would fail.
  title::game_state.rank_timer = title::rank_refresh_interval - 0.1f;  // left by the last game
  StartMode(title::mode_start_1);
  game_state.multiplayer = 1;
  game_state.side_count = 2;
  game_state.slot_count = 2;
  // Each side gets exactly one slot, linked in both directions, so a refresh of both sides marks
  // both slots.
  for (int32_t s = 0; s < 2; ++s) {
    game_state.sides[s].member_count = 1;
    game_state.sides[s].member_slots[0] = s;
    game_state.slots[s].side = s;
  }
  int32_t first_refresh = -1;
  // The bound makes a refresh that never comes fail the check below with -1, where an open loop
  // would hang.
  for (int32_t f = 0; f < 1000 && first_refresh < 0; ++f) {
    title::lead_change_step();
    if (game_state.slots[0].rank_changed != 0 && game_state.slots[1].rank_changed != 0) {
      // The step for frame f has already run, so f + 1 is the number of steps taken, which times
      // the frame time gives the elapsed seconds.
      first_refresh = f + 1;
    }
  }
  // Equal scores keep both sides' rank and tie: only the refresh marks the slots.
  EXPECT_NEAR(static_cast<float>(first_refresh) * title::frame_time,
              title::rank_refresh_interval, 2.0f * title::frame_time);
}

}  // namespace
