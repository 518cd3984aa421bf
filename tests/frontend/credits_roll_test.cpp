// The credits roll on a table of its own: the layout by kind, the scroll speed from the sticks
// and triggers with its clamp, the wrap in both directions, the view window and leaving.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frontend/menu/menu_state.h"
#include "frontend/pages/credits_roll.h"
#include "frontend/pages/options_pages.h"
#include "foundation/frame_clock.h"
#include "render/text/stroke_text.h"

namespace credits_roll_test {

using namespace title;

std::vector<std::string> drawn;
std::vector<float> drawn_y;
void RecordText(const TextDrawCall& call) {
  drawn.push_back(call.text);
  drawn_y.push_back(call.y);
}
std::vector<int32_t> cues;
void RecordCue(CueId cue) { cues.push_back(cue_number(cue)); }

class CreditsRoll : public ::testing::Test {
 protected:
  void SetUp() override {
    menu_state = MenuState{};
    saved_frame_time_ = frame_time;
    frame_time = 0.5f;
    cues.clear();
    menu_set_cue_observer(RecordCue);
  }
  void TearDown() override {
    menu_set_cue_observer(nullptr);
    text_set_draw_observer(nullptr);
    frame_time = saved_frame_time_;
    menu_open_credits();  // the title's own table again
  }
  static void Step(float left_y = 0, float right_y = 0, float lt = 0, float rt = 0,
                   uint32_t pressed = 0) {
    SessionInput in{0, pressed, pressed, pressed, left_y, right_y, lt, rt};
    menu_update(&in);
  }
  float saved_frame_time_ = 0;
};

// A heading, role, names, a plain line of an unknown kind and the big line, then the end.
CreditLine table[] = {
    {2, "first", 0}, {0, "heading", 0}, {2, "role", 0}, {3, "name", 0},
    {3, "name", 0},  {9, "odd", 0},     {4, "big", 0},  {1, "sub", 0},
    {kCreditEnd, nullptr, 0},
};

TEST_F(CreditsRoll, LinesAreLaidOutByKind) {
  credits_open_table(table);
  EXPECT_EQ(menu_current_page(), 0);
  EXPECT_EQ(menu_item_count(), 0);
  EXPECT_EQ(menu_state.hide_user_name, 1);
  EXPECT_EQ(menu_back_handler(), &options_reopen);
  EXPECT_EQ(menu_state.alt_back_handler, &options_reopen);
  // The first line sits at the start whatever its kind; every later one its kind's space below
  // the cursor (a name exactly at it); an unknown kind adds neither space nor advance.
  float c = CREDITS_START_Y;
  const float expected[] = {
      c,                                                   // role, first: no space
      (c = c + CREDITS_ADVANCE_C - CREDITS_STEP_C) + CREDITS_SPACE_A,  // heading
      (c = c + CREDITS_ADVANCE_A) + CREDITS_STEP_C,        // role
      (c = c + CREDITS_ADVANCE_C),                         // name
      (c = c + CREDITS_STEP_C),                            // name
      (c = c + CREDITS_STEP_C),                            // unknown kind
      (c = c + 0.0f) + CREDITS_SPACE_A,                    // big
      (c = c + CREDITS_ADVANCE_A) + CREDITS_SPACE_B,       // sub
  };
  c = c + CREDITS_ADVANCE_B;
  for (int i = 0; table[i].kind != kCreditEnd; ++i) {
    SCOPED_TRACE(table[i].text);
    EXPECT_FLOAT_EQ(table[i].y, expected[i]);
  }
  EXPECT_FLOAT_EQ(credits_scroll.total, c);
  EXPECT_FLOAT_EQ(credits_scroll.scroll, 0.0f);
  EXPECT_FLOAT_EQ(credits_scroll.brightness, 1.0f);

  CreditLine empty[] = {{kCreditEnd, nullptr, 0}};
  credits_open_table(empty);
  EXPECT_FLOAT_EQ(credits_scroll.total, CREDITS_START_Y);
}

TEST_F(CreditsRoll, TheSticksAndTriggersSetTheSpeedWithinItsClamp) {
  struct Case {
    const char* what;
    float left_y, right_y, lt, rt;
    float input;  // the combined input after the clamp
  };
  const Case cases[] = {
      {"no input: the base speed", 0, 0, 0, 0, 0.0f},
      {"half a stick: its square", 0.5f, 0, 0, 0, 0.25f},
      {"a trigger back: minus its square", 0, 0, 0.5f, 0, -0.25f},
      {"right trigger and right stick add", 0, 0.5f, 0, 0.5f, 0.5f},
      {"both sticks full: the clamp, not the sum", 1, 1, 0, 0, 1.0f},
      {"exactly full", 1, 0, 0, 0, 1.0f},
      {"full reverse", -1, -1, 1, 0, CREDITS_INPUT_LOW},
      {"exactly the low end", 0, 0, 1, 0, CREDITS_INPUT_LOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    credits_open_table(table);
    credits_scroll.scroll = 100.0f;
    Step(c.left_y, c.right_y, c.lt, c.rt);
    const float speed = c.input * CREDITS_SPEED_GAIN + CREDITS_BASE_SPEED;
    EXPECT_NEAR(credits_scroll.scroll, 100.0f + speed * frame_time, 1e-4f);
  }
}

TEST_F(CreditsRoll, TheRollWrapsIntoTheListsHeightBothWays) {
  credits_open_table(table);
  const float total = credits_scroll.total;
  const float step = CREDITS_BASE_SPEED * frame_time;
  credits_scroll.scroll = total - step * 0.5f;
  Step();
  EXPECT_NEAR(credits_scroll.scroll, step * 0.5f, 1e-3f) << "past the end: starts over";

  credits_scroll.scroll = 1.0f;
  Step(-1, -1, 1, 0);  // backwards at full reverse
  const float back = (CREDITS_INPUT_LOW * CREDITS_SPEED_GAIN + CREDITS_BASE_SPEED) * frame_time;
  ASSERT_LT(back, -1.0f);
  EXPECT_NEAR(credits_scroll.scroll, total + 1.0f + back, 1e-3f) << "past the start: just below total";
  for (int i = 0; i < 500; ++i) {
    Step(float(i % 3) - 1.0f, 0, 0, float(i % 2));
    ASSERT_GE(credits_scroll.scroll, 0.0f);
    ASSERT_LT(credits_scroll.scroll, total);
  }

  // A list of no height would take remainders by zero; the roll stays put and finite instead.
  credits_scroll.total = 0.0f;
  Step();
  EXPECT_TRUE(std::isfinite(credits_scroll.scroll));
  EXPECT_GE(credits_scroll.scroll, 0.0f);
}

TEST_F(CreditsRoll, OnlyLinesInsideTheViewWindowAreDrawn) {
  credits_open_table(table);
  text_set_draw_observer(RecordText);
  // Put line "role" exactly on the window's top and "big" exactly on its bottom.
  table[2].y = CREDITS_VIEW_TOP + 40.0f;
  table[6].y = CREDITS_VIEW_BOTTOM + 40.0f;
  credits_scroll.scroll = 40.0f;
  drawn.clear();
  credits_draw();
  const std::vector<std::string> inside = [] {
    std::vector<std::string> out;
    for (int i = 0; table[i].kind != kCreditEnd; ++i) {
      const float d = table[i].y - 40.0f;
      if (d >= CREDITS_VIEW_TOP && d <= CREDITS_VIEW_BOTTOM) out.push_back(table[i].text);
    }
    return out;
  }();
  EXPECT_EQ(drawn, inside);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "role"), drawn.end()) << "the top edge is drawn";
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "big"), drawn.end()) << "the bottom edge too";
}

TEST_F(CreditsRoll, ReopeningRestartsAtTheTopAndEveryButtonLeaves) {
  credits_open_table(table);
  for (int i = 0; i < 20; ++i) Step(1, 0, 0, 0);
  EXPECT_GT(credits_scroll.scroll, 0.0f);
  credits_open_table(table);
  EXPECT_FLOAT_EQ(credits_scroll.scroll, 0.0f);
  EXPECT_NE(menu_state.header_callback, nullptr) << "the page's hint line says how to leave";

  struct Case {
    uint32_t button;
    int32_t cue;
  };
  for (const Case& c : {Case{kInputA, 24}, Case{kInputStart, 24}, Case{kInputBack, 23}}) {
    SCOPED_TRACE(c.button);
    credits_open_table(table);
    cues.clear();
    Step(0, 0, 0, 0, c.button);
    EXPECT_EQ(cues, (std::vector<int32_t>{c.cue}));
    EXPECT_NE(menu_state.draw_callback, &credits_draw) << "left for the option list";
  }
}

}  // namespace credits_roll_test
