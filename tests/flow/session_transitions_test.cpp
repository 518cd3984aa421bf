// The session's transitions: claims, the game start in the same frame, pauses, ends and the
// game-over hold, and the results step that opens the next page by the end reason.
#include <cstring>
#include <string>
#include <vector>

#include "audio/cues/cue_ids.h"
#include "frontend/game_flow_pages.h"
#include "frontend/pages/ingame_page.h"
#include "flow/flow_constants.h"
#include "flow/game_flow.h"
#include "flow/game_over.h"
#include "flow/game_rules.h"
#include "flow/game_setup.h"
#include "flow/frame_steps.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "tests/flow/flow_fixtures.h"
#include "frontend/pages/hub_pages.h"
#include "online/session_link.h"
#include "online/user_slots.h"
#include "runtime/online/signin_screen.h"
#include "tests/online/online_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using flow_test::PadState;
using title::session;
using zev::kernel::kXInputA;
using zev::kernel::kXInputStart;

int32_t setup_runs = 0;
void CountingSetup() {
  ++setup_runs;
  title::mode_start_0();
}

// The page's input callback claims the session for the pad that pressed Start.
void ClaimOnStart(title::SessionInput* controls) {
  flow_test::RecordInput(controls);
  if ((controls->pressed & title::kInputStart) != 0) {
    title::session_set_setup_callback(CountingSetup);
    title::session_claim_owner(controls->pad_index);
  }
}

class SessionTransitionTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    setup_runs = 0;
  }
  // A game of mode 0 claimed by pad 0 and started.
  void StartGame() {
    title::menu_open({.reset_cursor = 1, .input = ClaimOnStart});
    SetPad(0, PadState{true, kXInputStart});
    title::controls_map_from_pad();
    SetPad(0, PadState{});
    title::controls_map_from_pad();
    title::audio_cues_clear();
  }
};

TEST_F(SessionTransitionTest, AClaimStartsTheGameInTheSameFrameWithoutPressesForTheRepeatedSteps) {
  title::menu_open({.reset_cursor = 1, .input = ClaimOnStart});
  SetPad(0, PadState{true, kXInputStart});
  title::controls_map_from_pad();
  EXPECT_EQ(session.state, title::kSessionPlaying);
  EXPECT_EQ(session.owner_pad, 0);
  EXPECT_EQ(setup_runs, 1);
  EXPECT_EQ(session.setup_callback, nullptr) << "the set-up runs once and is cleared";
  EXPECT_EQ(title::game_state.game_mode, title::kGameModeTimed);
  // The playing step saw Start held but not pressed: no pause, no cue 24.
  EXPECT_EQ(title::audio_cue_count(title::kCueMenuSelect), 0);
}

// The start handler of the real mode page: the in-game page, then the claim.
void ClaimIntoTheGamePage(title::SessionInput* controls) {
  if ((controls->pressed & title::kInputStart) == 0) return;
  title::menu_open_ingame_page();
  title::session_set_setup_callback(CountingSetup);
  title::session_claim_owner(controls->pad_index);
}

// No menu update runs during play, so the page the front end opens for it is listed when the
// game takes over: once at the start and once at each resume, never by the playing frames.
TEST_F(SessionTransitionTest, ThePageOpenedForPlayIsListedOnceWhenTheGameTakesOver) {
  zev::GetLoggerRaw(title::menu_log_category())->set_level(spdlog::level::debug);
  prismora::test::ScopedLogCapture log;
  constexpr int32_t kStartPageTitle = 7;
  title::menu_open({.reset_cursor = 1, .input = ClaimIntoTheGamePage, .title = kStartPageTitle});
  title::controls_map_from_pad();
  SetPad(0, PadState{true, kXInputStart});
  title::controls_map_from_pad();
  ASSERT_EQ(session.state, title::kSessionPlaying);
  SetPad(0, PadState{});
  title::controls_map_from_pad();
  SetPad(0, PadState{true, kXInputStart});
  title::controls_map_from_pad();
  ASSERT_EQ(session.state, title::kSessionPaused);
  SetPad(0, PadState{});
  title::controls_map_from_pad();  // the pause menu's first update lists it
  title::session_resume();
  title::controls_map_from_pad();
  title::controls_map_from_pad();

  std::vector<std::string> pages;
  for (const std::string& line : log.Matching({"[menu] [debug] page "})) {
    pages.push_back(line.substr(0, line.find(" items")));
  }
  const std::vector<std::string> expected = {
      "[menu] [debug] page 0 title 7",   // the page that starts the game
      "[menu] [debug] page 0 title 0",   // the in-game page at the start
      "[menu] [debug] page 2 title 68",  // the pause menu
      "[menu] [debug] page 0 title 0",   // the in-game page at the resume
  };
  EXPECT_EQ(pages, expected) << log.All();
  EXPECT_EQ(log.Matching({"[menu] [debug] page 0 title 0 items [] cursor 0"}).size(), 2u)
      << "the in-game page has no items";
}

TEST_F(SessionTransitionTest, IgnoredClaims) {
  struct Case {
    const char* what;
    int32_t state;
    int32_t pad;
  };
  const Case cases[] = {{"pad 4", title::kSessionNone, 4},
                        {"pad -1", title::kSessionNone, -1},
                        {"while playing", title::kSessionPlaying, 0}};
  for (const Case& c : cases) {
    session.state = c.state;
    session.owner_pad = 2;
    title::session_claim_owner(c.pad);
    EXPECT_EQ(session.state, c.state) << c.what;
    EXPECT_EQ(session.owner_pad, 2) << c.what;
  }
}

TEST_F(SessionTransitionTest, PausesByStartByALostPadAndByTheSystemInterface) {
  struct Case {
    const char* what;
    PadState pad;
    int32_t cue_24;
  };
  const Case cases[] = {{"Start pauses with cue 24", PadState{true, kXInputStart}, 1},
                        {"pulling out the owner's pad pauses without it", PadState{false}, 0}};
  for (const Case& c : cases) {
    SetUp();
    StartGame();
    SetPad(0, c.pad);
    title::controls_map_from_pad();
    EXPECT_EQ(session.state, title::kSessionPaused) << c.what;
    EXPECT_EQ(title::menu_current_page(), 2) << c.what << ": the pause menu";
    EXPECT_EQ(title::audio_cue_count(title::kCueMenuSelect), c.cue_24) << c.what;
  }
  // The system interface pauses without the cue.
  SetUp();
  StartGame();
  title::system_ui_shown = 1;
  title::controls_map_from_pad();
  title::system_ui_shown = 0;
  EXPECT_EQ(session.state, title::kSessionPaused);
  EXPECT_EQ(title::audio_cue_count(title::kCueMenuSelect), 0);
  // Nothing pressed and nothing lost: play goes on.
  SetUp();
  StartGame();
  title::controls_map_from_pad();
  EXPECT_EQ(session.state, title::kSessionPlaying);
}

// The window's focus reaches the title as a system screen, through the service's notification.
TEST_F(SessionTransitionTest, LosingTheWindowFocusPausesAGameUntilItReturns) {
  prismora::test::ServiceFixture service;
  std::memset(title::user_slots, 0, sizeof title::user_slots);
  title::platform_init();
  StartGame();
  zev::online::ReportWindowFocus(false);
  title::platform_pump_notifications();
  EXPECT_EQ(title::platform_is_system_ui_shown(), 1);
  title::controls_map_from_pad();
  EXPECT_EQ(session.state, title::kSessionPaused);
  EXPECT_EQ(title::audio_cue_count(title::kCueMenuSelect), 0);

  zev::online::ReportWindowFocus(true);
  title::platform_pump_notifications();
  EXPECT_EQ(title::platform_is_system_ui_shown(), 0);
  EXPECT_EQ(session.state, title::kSessionPaused) << "the player resumes from the pause menu";

  // An overlay still up when the focus returns keeps the title told of a system screen.
  zev::online::ReportSystemScreen(true);
  zev::online::ReportWindowFocus(false);
  zev::online::ReportWindowFocus(true);
  for (int i = 0; i < 3; ++i) title::platform_pump_notifications();
  EXPECT_EQ(title::platform_is_system_ui_shown(), 1);
  zev::online::ReportSystemScreen(false);
  title::platform_pump_notifications();
  EXPECT_EQ(title::platform_is_system_ui_shown(), 0);

  // In the menus the lost focus changes nothing.
  SetUp();
  zev::online::ReportWindowFocus(false);
  title::platform_pump_notifications();
  title::controls_map_from_pad();
  EXPECT_EQ(session.state, title::kSessionNone);
  zev::online::ReportWindowFocus(true);
  title::platform_pump_notifications();
  EXPECT_EQ(title::platform_is_system_ui_shown(), 0);
}

TEST_F(SessionTransitionTest, EndsAndTheFade) {
  struct Case {
    int32_t reason;
    bool fade_reset;
  };
  const Case cases[] = {{1, false}, {2, true}, {3, false}};
  for (const Case& c : cases) {
    SetUp();
    StartGame();
    session.menu_fade = 0.7f;
    title::session_end_game(c.reason);
    EXPECT_EQ(session.state, title::kSessionGameOver) << c.reason;
    EXPECT_EQ(session.end_reason, c.reason);
    EXPECT_EQ(session.menu_fade, c.fade_reset ? 0.0f : 0.7f) << c.reason;
  }
  session.state = title::kSessionNone;
  title::session_end_game(2);
  EXPECT_EQ(session.state, title::kSessionNone) << "no end outside a game";
}

TEST_F(SessionTransitionTest, AInTheHoldEndsItWithTheStoredReason) {
  StartGame();
  title::session_begin_game_over(2);
  title::session_begin_game_over(1);
  EXPECT_EQ(session.end_reason, 2) << "a second call keeps the first reason";
  title::controls_map_from_pad();
  EXPECT_EQ(session.state, title::kSessionPlaying) << "the hold runs in state 2";
  EXPECT_TRUE(title::session_gameplay_held());
  SetPad(0, PadState{true, kXInputA});
  title::controls_map_from_pad();
  // The end and the results step run in the same frame.
  EXPECT_EQ(session.state, title::kSessionNone);
  EXPECT_EQ(session.end_reason, 0);
}

TEST_F(SessionTransitionTest, AHoldThatRunsOutReachesTheResultsAndTheNextPageFollowsTheReason) {
  struct Case {
    int32_t reason;
    const char* page;
  };
  const Case cases[] = {
      {0, "main menu"}, {1, "mode selection"}, {2, "dialog"}, {3, "start page"}};
  for (const Case& c : cases) {
    SetUp();
    StartGame();
    prismora::test::ScopedLogCapture log;
    title::session_begin_game_over(2);
    session.end_reason = c.reason;
    std::vector<int32_t> states;
    for (int f = 0; f < 200 && session.state != title::kSessionNone; ++f) {
      title::controls_map_from_pad();
      states.push_back(session.state);
    }
    ASSERT_EQ(session.state, title::kSessionNone) << c.reason;
    const std::string page = std::string("): ") + c.page;
    EXPECT_EQ(log.Matching({"results step (reason " + std::to_string(c.reason), page}).size(),
              1u)
        << log.All();
    // About kGameOverHold seconds of state 2, then states 4 and 0 in the last frame.
    EXPECT_GE(states.size(), static_cast<size_t>(title::kGameOverHold * 60.0f) - 1);
    EXPECT_LE(states.size(), static_cast<size_t>(title::kGameOverHold * 60.0f) + 1);
  }
}

TEST_F(SessionTransitionTest, EveryWayAGameEndsPlaysTheEndSoundsOnce) {
  using EndRoute = void (*)();
  struct Case {
    const char* what;
    EndRoute end;
    int32_t end_cues;  // plays of each of cues 1 and 37
  };
  const Case cases[] = {
      {"the clock runs out",
       [] {
         title::game_state.game_clock = title::game_state.time_limit;
         title::end_conditions_step();
       },
       1},
      {"the game-over command",
       [] { title::session_begin_game_over(title::kGameOverReasonCommand); }, 1},
      {"the owner signs out", [] { title::session_link().end_signed_out(); }, 1},
      {"a quit from the pause menu", [] { title::session_end_game(title::kEndQuit); }, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    StartGame();
    c.end();
    // The rest of the game's end (the hold, A pressed in it, the results) adds no second play.
    title::end_conditions_step();
    title::session_begin_game_over(title::kGameOverReasonCommand);
    for (int f = 0; f < 300 && session.state != title::kSessionNone; ++f) {
      title::controls_map_from_pad();
    }
    EXPECT_EQ(session.state, title::kSessionNone) << c.what;
    EXPECT_EQ(title::audio_cue_count(title::kCueGameOver), c.end_cues) << c.what;
    EXPECT_EQ(title::audio_cue_count(title::kCueGameOverHit), c.end_cues) << c.what;
  }
}

// Online, a layer below, asks and ends the session only through the routines the session installs.
TEST_F(SessionTransitionTest, OnlineReachesTheSessionThroughTheInstalledLink) {
  const title::SessionLink& link = title::session_link();
  EXPECT_EQ(link.in_game(), 0);
  StartGame();
  title::session_set_current_user(2);
  EXPECT_EQ(link.in_game(), 1);
  EXPECT_EQ(link.owner(), 0);
  EXPECT_EQ(link.current_user(), 2);
  link.end_signed_out();
  EXPECT_EQ(session.state, title::kSessionGameOver);
  EXPECT_EQ(session.end_reason, title::kEndSignedOut);
  link.open_start_page();
  EXPECT_EQ(title::menu_state.header_callback, title::start_page_header);
}

TEST_F(SessionTransitionTest, TheResultsStepResetsTheMainMenuCursor) {
  title::menu_open({.page = title::kMainMenuPage, .reset_cursor = 1});
  title::menu_add_item(1, nullptr, nullptr, 0, nullptr, 0, nullptr);
  title::menu_add_item(2, nullptr, nullptr, 0, nullptr, 0, nullptr);
  title::menu_set_cursor(1);
  StartGame();
  session.state = title::kSessionGameOver;
  session.end_reason = 0;
  title::game_over_results(nullptr);
  EXPECT_EQ(title::menu_current_page(), 1);
  EXPECT_EQ(title::menu_get_cursor(), 0);
}

}  // namespace
