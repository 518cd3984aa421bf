// The hub pages while a game runs: the pause menu's ways back into the game, giving the game up
// (reason 1, then the mode page), the leaderboard list over the game, and options that leave the
// session's current user alone. The game is a real mode-0 game started through the session.
#include <gtest/gtest.h>

#include <cstdint>

#include "flow/game_setup.h"
#include "flow/session.h"
#include "frontend/game_flow_pages.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/pages/menu_actions.h"
#include "frontend/pages/mode_page.h"
#include "tests/flow/flow_fixtures.h"
#include "tests/frontend/profile_world.h"
#include "tests/support/log_capture.h"

namespace pause_menu_test {

using namespace title;
using flow_test::PadState;
using prismora::test::ProfileWorld;
using zev::kernel::kXInputA;
using zev::kernel::kXInputB;
using zev::kernel::kXInputDpadDown;
using zev::kernel::kXInputStart;

constexpr int32_t kEndGameItemIndex = 4;  // resume, options, leaderboards, achievements, end game

class PauseMenu : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    world.SettleQueueB();  // the start-up's read of the profile
  }
  // The pages of the tests that follow must find no game running.
  void TearDown() override {
    FlowTest::TearDown();
    session = Session{};
    session.current_user = -1;
    game_state_reset(0);
  }

  // A mode-0 game owned by pad `owner` while user 0 is the current one, paused by Start.
  void StartPausedGame(int32_t owner = 0) {
    session_set_current_user(0);
    session_set_setup_callback(mode_start_0);
    session_claim_owner(owner);
    SessionFrame();
    ASSERT_EQ(session.state, kSessionPlaying);
    Press(owner, kXInputStart);
    ASSERT_EQ(session.state, kSessionPaused);
    ASSERT_EQ(menu_current_page(), kPauseMenuPage);
  }

  // One frame with pad `pad` holding `buttons`, then one with it released: the session and its
  // pages see one press. The profile layer runs after each frame, as in the program.
  void Press(int32_t pad, uint16_t buttons) {
    SetPad(pad, PadState{true, buttons});
    SessionFrame();
    SetPad(pad, PadState{});
    SessionFrame();
  }
  void SessionFrame() {
    controls_map_from_pad();
    platform_pump_notifications();
    online_pump_queues();
    world.service.service->FinishFileWork();
    world.service.service->OnPresent();
  }
  // Moves the cursor down to `index` (pressed and released past the cross-axis lock).
  void CursorTo(int32_t pad, int32_t index) {
    for (int guard = 0; guard < 50 && menu_get_cursor() < index; ++guard) {
      Press(pad, kXInputDpadDown);
      for (int i = 0; i < 8; ++i) SessionFrame();
    }
    ASSERT_EQ(menu_get_cursor(), index);
  }

  ProfileWorld world;
};

TEST_F(PauseMenu, BAndResumeGoBackIntoTheGame) {
  struct Case {
    const char* what;
    uint16_t button;
  };
  const Case cases[] = {{"B", kXInputB}, {"item 8", kXInputA}};
  StartPausedGame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (session.state != kSessionPaused) Press(0, kXInputStart);
    ASSERT_EQ(session.state, kSessionPaused);
    ASSERT_EQ(menu_item_id_at(menu_get_cursor()), 8);
    Press(0, c.button);
    EXPECT_EQ(session.state, kSessionPlaying);
    EXPECT_EQ(menu_current_page(), 0);
    EXPECT_EQ(menu_state.draw_callback, ingame_page_draw) << "the scoreboard draws again";
    EXPECT_EQ(session_get_current_user(), 0);
  }
}

// Start on the pause page is a select press like A: it chooses the highlighted item, so after a
// visit the remembered cursor decides. Pausing opens the page on Resume, so Start twice resumes.
TEST_F(PauseMenu, StartChoosesTheHighlightedItemAndAPauseOpensOnResume) {
  StartPausedGame();
  CursorTo(0, kEndGameItemIndex);
  Press(0, kXInputStart);
  ASSERT_EQ(menu_state.title_string_id, 114) << "Start chose End game, as A does";
  EXPECT_EQ(session.state, kSessionPaused);
  Press(0, kXInputB);
  ASSERT_EQ(menu_current_page(), kPauseMenuPage);
  EXPECT_EQ(menu_get_cursor(), kEndGameItemIndex) << "the pause menu kept its cursor";
  Press(0, kXInputB);
  ASSERT_EQ(session.state, kSessionPlaying);
  Press(0, kXInputStart);
  ASSERT_EQ(session.state, kSessionPaused);
  EXPECT_EQ(menu_item_id_at(menu_get_cursor()), 8) << "a pause opens on Resume";
  Press(0, kXInputStart);
  EXPECT_EQ(session.state, kSessionPlaying);
}

TEST_F(PauseMenu, EndGameAsksThenEndsWithReasonOneAndReturnsToTheModePage) {
  StartPausedGame();
  CursorTo(0, kEndGameItemIndex);
  ASSERT_EQ(menu_item_id_at(kEndGameItemIndex), 9);
  Press(0, kXInputA);
  ASSERT_EQ(menu_state.title_string_id, 114);
  EXPECT_EQ(menu_get_cursor(), 0) << "the confirmation starts on no";
  EXPECT_EQ(session.state, kSessionPaused) << "asking ends nothing";
  CursorTo(0, 1);
  ASSERT_EQ(menu_item_id_at(1), 22);
  prismora::test::ScopedLogCapture log;
  Press(0, kXInputA);
  // The end and its results step run in the frame of the press.
  EXPECT_EQ(session.state, kSessionNone);
  EXPECT_EQ(log.Matching({"results step (reason 1", "): mode selection"}).size(), 1u) << log.All();
  for (int i = 0; i < 100 && !online_queue_b_idle(); ++i) SessionFrame();
  EXPECT_EQ(menu_current_page(), kModePage);
  EXPECT_EQ(session_get_current_user(), 0) << "the player who gave up chooses the next mode";
}

TEST_F(PauseMenu, LeaderboardListDrawsOverTheGameAndGoesBackToThePauseMenu) {
  StartPausedGame();
  CursorTo(0, 2);
  ASSERT_EQ(menu_item_id_at(2), 4);
  Press(0, kXInputA);
  ASSERT_EQ(menu_current_page(), kLeaderboardListPage);
  EXPECT_EQ(menu_state.draw_callback, ingame_backdrop_draw);
  EXPECT_EQ(menu_back_handler(), pause_menu_return);
  // A board opened from the list comes back to the list, still over the game.
  Press(0, kXInputA);
  EXPECT_NE(menu_current_page(), kLeaderboardListPage);
  EXPECT_EQ(menu_back_handler(), leaderboard_list_return);
  Press(0, kXInputB);
  ASSERT_EQ(menu_current_page(), kLeaderboardListPage);
  EXPECT_EQ(menu_state.draw_callback, ingame_backdrop_draw);
  Press(0, kXInputB);
  EXPECT_EQ(menu_current_page(), kPauseMenuPage);
  EXPECT_EQ(menu_get_cursor(), 2) << "the pause menu kept its cursor";
  EXPECT_EQ(session.state, kSessionPaused);
}

// In a game only the owner's pad reaches the menu; a game claimed by another pad than the current
// user's (as the join page allows) shows that options there leave the current user alone.
TEST_F(PauseMenu, OptionsInAGameKeepTheCurrentUser) {
  const uint64_t other = world.service.service->CreateProfile("Other", false);
  ASSERT_TRUE(world.service.service->SignIn(1, other));
  platform_poll_signin();
  world.SettleQueueB();
  ASSERT_NE(user_slot_get(1)->signin_state, 0);
  StartPausedGame(1);
  CursorTo(1, 1);
  ASSERT_EQ(menu_item_id_at(1), 5);
  Press(1, kXInputA);
  ASSERT_NE(menu_current_page(), kPauseMenuPage) << "the options page opened";
  EXPECT_EQ(session_get_current_user(), 0) << "the game's current user stays";
  Press(1, kXInputB);
  EXPECT_EQ(menu_current_page(), kPauseMenuPage) << "options go back to the pause menu in a game";
  EXPECT_EQ(session.state, kSessionPaused);
}

}  // namespace pause_menu_test
