// The game objects reach the flow only through the calls the start-up installs: what they read of
// the session and its users, and what their kills, collections, bombs, deaths, awards and the
// game-over command do to the flow's state once installed.
#include <cstdint>

#include "flow/achievement_award.h"
#include "flow/flow_calls_install.h"
#include "flow/scripted_mode.h"
#include "flow/session.h"
#include "flow/spawn_pacing.h"
#include "objects/control_options.h"
#include "objects/player/player.h"
#include "objects/type_ids.h"
#include "objects/flow_calls.h"
#include "objects/game_object.h"
#include "objects/world_alloc.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "tests/flow/flow_fixtures.h"

namespace {

using title::flow_calls;
using title::session;

// Runs on top of the flow fixture, which already installs the calls and resets the session. Each
// test here starts from a reset table that is installed afresh, and the state its tests write by
// hand is put back at the end.
class FlowCallsTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // The base set-up has installed the calls already; resetting first means that what the tests
    // reach comes from the install on the next line.
    title::flow_calls_reset();
    title::flow_calls_install();
  }
  void TearDown() override {
    session = title::Session{};
    // The base fixture does not clear the users' awards or settings, so the values written by the
    // awards test would otherwise stay for later tests.
    for (title::UserSlot& u : title::user_slots) u.awarded_achievements = 0;
    title::settings_reset(1);
    FlowTest::TearDown();
  }
};

// Either a state from playing to game over or a running hold timer is enough: with no session and
// a hold of 1.0 the game still counts as shown, while a claimed session with a hold of 0 does not.
TEST_F(FlowCallsTest, TheObjectsSeeAGameWhilePlayingPausedOrHoldingItsLastPicture) {
  struct Case {
    const char* what;
    int32_t state;
    float hold;
    bool shown;
  };
  const Case cases[] = {
      {"no game", title::kSessionNone, 0.0f, false},
      {"claimed, not started", title::kSessionClaimed, 0.0f, false},
      {"playing", title::kSessionPlaying, 0.0f, true},
      {"paused", title::kSessionPaused, 0.0f, true},
      {"results being recorded", title::kSessionGameOver, 0.0f, true},
      {"a hold left over outside a game", title::kSessionNone, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.state = c.state;
    session.hold_timer = c.hold;
    EXPECT_EQ(flow_calls().game_shown(), c.shown);
  }
}

TEST_F(FlowCallsTest, TheObjectsReadTheOwnersAwardsAndEachPadsOptions) {
  // The two values share bit 0x400, so the checks compare whole words: a read of user 1 in place
  // of user 2 gives 0x400, not 0xC00.
  title::user_slots[1].awarded_achievements = 0x400;
  title::user_slots[2].awarded_achievements = 0xC00;
  session.owner_pad = 2;
  EXPECT_EQ(flow_calls().owner_awards(), 0xC00u) << "the owner's user, not another";
  session.owner_pad = 1;
  EXPECT_EQ(flow_calls().owner_awards(), 0x400u);

  title::settings_for_user(1)->options = title::kOptionSteerRightStick;
  EXPECT_EQ(flow_calls().pad_options(1), title::kOptionSteerRightStick);
  // Compared with pad 0's own record instead of a fixed value, so the check holds whatever the
  // default options are.
  EXPECT_EQ(flow_calls().pad_options(0), title::settings_for_user(0)->options);
}

// Sums one field, chosen by member pointer, over all stage records, so a test need not know which
// record the count went into.
int64_t StageTotal(int32_t title::StageRecord::*field) {
  int64_t total = 0;
  for (const title::StageRecord& r : title::script_stage_records) total += r.*field;
  return total;
}

TEST_F(FlowCallsTest, KillsCollectionsBombsAndDeathsReachThePacingAndTheStage) {
  title::scripted_mode_reset();
  title::spawn_pacing_reset();
  title::GameObject* chaser = title::world_alloc<title::GameObject>(title::Point2{0.0f, 0.0f},
                                                                    title::kTypeChaser);
  chaser->flags |= title::kFlagHarmful;

  // One kill is reported by two separate calls: the pacing gains the type's weight, here 2, and
  // the stage gains a plain count of 1.
  flow_calls().add_kill_weight(chaser);
  EXPECT_EQ(title::spawn_pacing.kill_weight, 2) << "a Chaser weighs 2";
  flow_calls().count_stage_kill(chaser);
  EXPECT_EQ(StageTotal(&title::StageRecord::kills), 1);
  flow_calls().add_collected(7);
  EXPECT_EQ(title::spawn_pacing.collected, 7);
  flow_calls().add_stage_collected(5);
  EXPECT_EQ(StageTotal(&title::StageRecord::collected), 5);

  flow_calls().pacing_relief();
  EXPECT_EQ(title::spawn_pacing.kill_weight, 0) << "a bomb clears the tallies";
  EXPECT_EQ(title::spawn_pacing.collected, 0);
  // Set after the relief call and well above zero, so the drop checked below can come only from
  // the death call.
  title::spawn_pacing.level = 100;
  flow_calls().pacing_on_player_death();
  EXPECT_LT(title::spawn_pacing.level, 100) << "a death lowers the level";
}

TEST_F(FlowCallsTest, TheGameOverCommandHoldsTheGameAndAnAwardIsRecordedForTheSlot) {
  session.state = title::kSessionPlaying;
  title::game_state.slot_count = 1;
  title::player_game_over();
  EXPECT_TRUE(title::session_gameplay_held());
  EXPECT_EQ(session.end_reason, title::kGameOverReasonCommand);

  flow_calls().award(0, 0x40, title::kAwardRecordOnly);
  EXPECT_EQ(title::game_state.slots[0].award_bits, 0x40u);
}

}  // namespace
