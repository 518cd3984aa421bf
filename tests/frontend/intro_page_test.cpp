// The intro page: when the main menu opens with and without presses, the cue at the switch,
// the fade held at rest, and the notice by region.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/cvar/runtime_flags.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/intro_page.h"
#include "foundation/frame_clock.h"
#include "world/background_points.h"

namespace {

using namespace title;

std::vector<int32_t> intro_cues;
void RecordIntroCue(CueId cue) { intro_cues.push_back(cue_number(cue)); }

// Updates after which a timer starting at `start` first exceeds the phase time.
int FramesToPass(float start) {
  float t = start;
  int n = 0;
  while (!(t > INTRO_PHASE_TIME)) {
    t += frame_time;
    ++n;
  }
  return n;
}

class IntroPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const GlobalInitializer& init : intro_initializers()) init.construct();
  }
  void SetUp() override {
    saved_frame_time_ = frame_time;
    frame_time = 1.0f / 60.0f;
    intro_state = IntroState{};
    menu_state = MenuState{};
    intro_cues.clear();
    menu_set_cue_observer(RecordIntroCue);
    menu_open_intro();
  }
  void TearDown() override {
    menu_set_cue_observer(nullptr);
    frame_time = saved_frame_time_;
    intro_hold_timer.value = 0;
    intro_notice_everywhere.value = 0;
    cvars::game_region = 0x1FF;
  }
  // Runs updates until the main menu is open (at most `limit`); answers the number run, noting
  // the frame of the cue and the highest fade level seen while the intro was open.
  int RunUntilMainMenu(const std::vector<int>& press_frames, int limit = 2000) {
    for (int frame = 1; frame <= limit; ++frame) {
      uint32_t bits = 0;
      for (int f : press_frames) bits |= f == frame ? kInputA : 0;
      SessionInput input{0, bits, bits, bits, 0, 0, 0, 0};
      const size_t cues_before = intro_cues.size();
      menu_update(&input);
      if (intro_cues.size() > cues_before) cue_frame_ = frame;
      if (menu_current_page() == 1) return frame;
      max_fade_ = std::max(max_fade_, session_menu_fade());
    }
    return -1;
  }

  float saved_frame_time_ = 0;
  int cue_frame_ = 0;
  float max_fade_ = 0;
};

TEST_F(IntroPage, TheMainMenuOpensAtTheFrameTheConstantsGive) {
  struct Case {
    const char* what;
    std::vector<int> presses;  // frames with A pressed
    int switch_frame;
    int menu_frame;
  };
  const int phase = FramesToPass(0.0f);
  const int skipped = 1 + FramesToPass(INTRO_SKIP_TIME);
  const Case cases[] = {
      {"no input", {}, phase, 2 * phase},
      {"A in each phase's first frame", {1, skipped + 1}, skipped, skipped + skipped},
      // A press only raises the timer to the skip time: one in the fade-out it began changes
      // nothing, and neither does one in the last frame before the switch.
      {"A again in the first phase's fade-out", {1, 10}, skipped, skipped + phase},
      {"A twice in each phase", {1, 10, skipped + 1, skipped + 10}, skipped, skipped + skipped},
      {"A again in the last frame before the switch", {1, skipped - 1}, skipped,
       skipped + phase},
      {"A late in the first phase, past the skip time", {phase - 5}, phase, 2 * phase},
  };
  for (const Case& c : cases) {
    SetUp();
    const int menu_frame = RunUntilMainMenu(c.presses);
    EXPECT_EQ(cue_frame_, c.switch_frame) << c.what;
    EXPECT_EQ(menu_frame, c.menu_frame) << c.what;
    EXPECT_EQ(intro_cues, std::vector<int32_t>({112})) << c.what;
    // The intro puts the fade back to rest in every update, before the update raises it by one
    // step: it never builds up while the intro is open.
    EXPECT_LE(max_fade_, 1.0f / 30.0f) << c.what;
  }
}

TEST_F(IntroPage, TheSpringRestsInTheFirstPhaseAndOpensInTheSecond) {
  SessionInput input{};
  session_set_menu_fade(UI_K1);
  background_points_level = 0.7f;
  intro_input(&input);
  EXPECT_EQ(session_menu_fade(), UI_K0) << "the intro's step leaves the fade at rest";
  EXPECT_EQ(background_points_level, background_points_level_initial)
      << "and holds the point field's fade there too";
  for (int i = 0; i < 10; ++i) menu_update(&input);
  EXPECT_EQ(intro_state.spring_position, UI_K1);
  intro_state.timer = INTRO_PHASE_TIME;
  menu_update(&input);
  ASSERT_EQ(intro_state.second_phase, 1);
  EXPECT_EQ(intro_state.spring_position, UI_K0);
  float last = 0;
  for (int i = 0; i < 30; ++i) {
    menu_update(&input);
    last = intro_state.spring_position;
  }
  EXPECT_GT(last, 0.0f);
}

TEST_F(IntroPage, WithTheTimerHeldOnlyAPressMovesIt) {
  intro_hold_timer.value = 1;
  EXPECT_EQ(RunUntilMainMenu({}, 600), -1);
  EXPECT_EQ(intro_state.timer, UI_K0);
  // A press raises it to the skip time, where it stays; later presses change nothing, as the
  // skip time is inside the phase.
  EXPECT_EQ(RunUntilMainMenu({1}, 600), -1);
  EXPECT_EQ(intro_state.timer, INTRO_SKIP_TIME);
  EXPECT_EQ(intro_state.second_phase, 0);
  EXPECT_EQ(RunUntilMainMenu({1, 2, 3}, 3), -1);
  EXPECT_EQ(intro_state.timer, INTRO_SKIP_TIME);
  EXPECT_EQ(intro_state.second_phase, 0);
}

TEST_F(IntroPage, APressInEachPhaseReachesTheMainMenuWithinASecondAndAQuarter) {
  // A player who presses as soon as each phase shows: the main menu must not keep them waiting.
  const int skipped = 1 + FramesToPass(INTRO_SKIP_TIME);
  const int menu_frame = RunUntilMainMenu({1, skipped + 1});
  ASSERT_GT(menu_frame, 0);
  EXPECT_LE(static_cast<float>(menu_frame) * frame_time, 1.25f) << menu_frame << " frames";
}

TEST_F(IntroPage, TheNoticeShowsForRegionGroupZeroOrWhenForced) {
  struct Case {
    uint32_t region;
    bool forced;
    bool shown;
  };
  const Case cases[] = {{0x000000FF, false, true}, {0x000001FF, false, false},
                        {0x00FF0000, false, true}, {0x0000FF00, false, false},
                        {0x000001FF, true, true}};
  for (const Case& c : cases) {
    cvars::game_region = c.region;
    intro_notice_everywhere.value = c.forced;
    EXPECT_EQ(intro_notice_shown(), c.shown) << std::hex << c.region << " forced " << c.forced;
  }
}

}  // namespace
