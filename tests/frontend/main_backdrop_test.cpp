// The main menu's backdrop by its switches: what each element queues or draws, the heading
// following the list's end and the fade, and the pictures pulsing apart from the fade.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/main_backdrop.h"
#include "strings/fixed_texts.h"
#include "flow/session_input.h"
#include "render/batch/screen_rect_queue.h"
#include "foundation/frame_clock.h"
#include "tests/frontend/frontend_draw_test.h"
#include "tests/render/text_layout_support.h"
#include "tests/support/draw_recorder.h"

namespace main_backdrop_test {

using namespace title;
using prismora::test::DrawRecorder;

// Draws the main menu's backdrop with chosen switches and checks what lands in the draw recorder,
// for panels and texts, and in the screen rectangle queue, for the strip and the picture. Both
// collect over several draws, so a test clears them before it counts again. The switches, settings
// and phases are globals: the fixture sets them to fixed values, turns every switch off so that a
// test enables just what it looks at, and puts the switches back afterwards.
class MainBackdrop : public prismora::test::frontend::FrontendDrawTest {
 protected:
  void SetUp() override {
    FrontendDrawTest::SetUp();
    frontend_state_init(&frontend_colour_block);
    menu_state = MenuState{};
    // The base position for the expected values below: the line under the list sits at 120, and
    // the band under the strip ends there.
    menu_state.layout_y = 120.0f;
    session_set_menu_fade(UI_K1);
    screen_rect_queue_clear();
    strip_phase = 0;
    picture_phase = 0;
    frame_time = 1.0f / 60.0f;
    // The settings as registered, so each test also runs alone (without the globals built).
    strip_level_base.value = 0.7f;
    strip_level_swing.value = 0.15f;
    strip_rate.value = 1.0f;
    picture_x.value = 560.0f;
    picture_level_base.value = 0.8f;
    picture_level_swing.value = 0.2f;
    picture_size.value = 1.0f;
    picture_rate.value = 1.7f;
    // Top 4 plus height 88 puts the strip's lower edge at 92, the number the band test relies on.
    strip_y.value = 4.0f;
    strip_h.value = 88.0f;
    // Saved before the switches are turned off, and in the parameter order of SetSwitches, because
    // TearDown passes the values back by position.
    saved = {menu_backdrop_panel.value, menu_backdrop_title.value, menu_backdrop_strip.value,
             menu_backdrop_picture.value, menu_backdrop_kind1.value, main_menu_panel.value};
    SetSwitches(0, 0, 0, 0, 0, 0);
  }
  void TearDown() override {
    SetSwitches(saved[0], saved[1], saved[2], saved[3], saved[4], saved[5]);
    screen_rect_queue_clear();
    FrontendDrawTest::TearDown();
  }
  static void SetSwitches(uint8_t panel, uint8_t title, uint8_t strip, uint8_t picture,
                          uint8_t kind1, uint8_t menu_panel) {
    menu_backdrop_panel.value = panel;
    menu_backdrop_title.value = title;
    menu_backdrop_strip.value = strip;
    menu_backdrop_picture.value = picture;
    menu_backdrop_kind1.value = kind1;
    main_menu_panel.value = menu_panel;
  }
  std::array<uint8_t, 6> saved{};
  DrawRecorder recorder;
};

TEST_F(MainBackdrop, EachSwitchDrawsItsElement) {
  struct Case {
    const char* what;
    uint8_t panel, title, strip, picture, menu_panel;
    size_t panels, texts, rects;
  };
  // The panel counts do not simply add up. The band's switch and the strip's switch together still
  // give one band, so "all of it" expects 2 panels: that band and the menu's line.
  const Case cases[] = {
      {"everything off: nothing at all", 0, 0, 0, 0, 0, 0, 0, 0},
      {"the band", 1, 0, 0, 0, 0, 1, 0, 0},
      {"the heading: ten copies", 0, 1, 0, 0, 0, 0, 10, 0},
      {"the strip, the band under it filled down to the page", 0, 0, 1, 0, 0, 1, 0, 1},
      {"the picture", 0, 0, 0, 1, 0, 0, 0, 1},
      {"the main menu's line alone", 0, 0, 0, 0, 1, 1, 0, 0},
      {"all of it", 1, 1, 1, 1, 1, 2, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSwitches(c.panel, c.title, c.strip, c.picture, 0, c.menu_panel);
    recorder.Clear();
    screen_rect_queue_clear();
    // Uses main_menu_draw and not main_backdrop_draw, because the line under the list is part of
    // what is counted.
    main_menu_draw();
    EXPECT_EQ(recorder.panels.size(), c.panels);
    EXPECT_EQ(recorder.texts.size(), c.texts);
    EXPECT_EQ(size_t(screen_rect_queue.count), c.rects);
  }
}

TEST_F(MainBackdrop, NoEmptyBandBetweenTheStripAndAShortPage) {
  // layout_y is the top of the page's title: a page of few items leaves it far below the strip.
  SetSwitches(0, 0, 1, 0, 0, 0);
  // 92 is the boundary case: the page touches the strip exactly and no panel may appear. At 130
  // the band runs from 92 to 130.
  for (float layout_y : {60.0f, 92.0f, 130.0f, 200.0f}) {
    SCOPED_TRACE(layout_y);
    menu_state.layout_y = layout_y;
    recorder.Clear();
    main_backdrop_draw();
    if (layout_y <= 92.0f) {
      EXPECT_TRUE(recorder.panels.empty()) << "the page reaches the strip: nothing to fill";
      continue;
    }
    // Asserted, not just expected, because the lines below read the first panel.
    ASSERT_EQ(recorder.panels.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.panels[0].y0, 92.0f) << "from the strip's lower edge";
    EXPECT_FLOAT_EQ(recorder.panels[0].y1, layout_y) << "down to the page";
  }
}

TEST_F(MainBackdrop, TheLineUnderTheListIsOnlyABottomEdge) {
  SetSwitches(0, 0, 0, 0, 0, 1);
  main_menu_draw();
  ASSERT_EQ(recorder.panels.size(), 1u);
  // With the fill and three edges switched off, just the lower edge is left, and it lies at
  // layout_y.
  EXPECT_EQ(recorder.panels[0].flags,
            PANEL_NO_FILL | PANEL_NO_LEFT | PANEL_NO_RIGHT | PANEL_NO_TOP);
  EXPECT_FLOAT_EQ(recorder.panels[0].y1, 120.0f);
}

TEST_F(MainBackdrop, TheHeadingFollowsTheListAndTheFade) {
  SetSwitches(0, 1, 0, 0, 0, 0);
  main_backdrop_draw();
  const float y_short = recorder.texts.back().y;
  EXPECT_EQ(recorder.texts.back().text, MENU_SUBTITLE_TEXT) << "the sharp copy last";
  recorder.Clear();
  menu_state.layout_y = 160.0f;
  main_backdrop_draw();
  // The list's end moves from 120 to 160, and half of those 40 units is 20.
  EXPECT_FLOAT_EQ(recorder.texts.back().y - y_short, 20.0f) << "half the list's growth";

  session_set_menu_fade(UI_K0);
  recorder.Clear();
  main_backdrop_draw();
  // The copies are still drawn at fade 0; it is their alpha that drops to 0.
  for (const auto& t : recorder.texts) EXPECT_EQ(t.colour.w, 0.0f) << "invisible at fade 0";
}

TEST_F(MainBackdrop, PicturesPulseApartFromTheFade) {
  SetSwitches(0, 0, 1, 1, 0, 0);
  session_set_menu_fade(UI_K0);
  const float swing = strip_level_swing.value;
  // Without swing the pulse adds nothing, so the level is the base of 0.7 whatever the phase. The
  // fade is 0 here, so a level multiplied by it would come out as 0.
  strip_level_swing.value = 0;
  main_backdrop_draw();
  // The strip is queued before the picture, and the indices 0 and 1 below depend on that order.
  ASSERT_EQ(screen_rect_queue.count, 2);
  EXPECT_FLOAT_EQ(screen_rect_queue.rects[0].a, strip_level_base.value)
      << "no swing: the base level, whatever the fade";
  EXPECT_EQ(screen_rect_queue.rects[0].kind, 0);
  const ScreenRect& picture = screen_rect_queue.rects[1];
  // x is the left edge, so half the width is added to reach the centre.
  EXPECT_FLOAT_EQ(picture.x + picture.width * 0.5f, picture_x.value) << "centred on picture_x";
  strip_level_swing.value = swing;

  menu_backdrop_kind1.value = 1;
  screen_rect_queue_clear();
  main_backdrop_draw();
  // One switch changes the kind of both rectangles.
  EXPECT_EQ(screen_rect_queue.rects[0].kind, 1);
  EXPECT_EQ(screen_rect_queue.rects[1].kind, 1);

  // The phases keep growing; the cosine takes them as they are.
  for (int32_t i = 0; i < 2000; ++i) main_backdrop_draw();
  // 6.3 is just above a full turn of about 6.283, so a phase wrapped at each turn could not pass.
  // The picture's rate of 1.7 against the strip's 1.0 puts its phase ahead.
  EXPECT_GT(strip_phase, 6.3f);
  EXPECT_GT(picture_phase, strip_phase);
}

}  // namespace main_backdrop_test
