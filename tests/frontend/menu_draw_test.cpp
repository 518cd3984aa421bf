// The menu draw read back from the renderer: panels through the panel observer, text as strokes
// of the halo batch. Text colours are chosen so a stroke tells what drew it: panels have no blue,
// every text colour has blue, and its green-to-blue ratio names the colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "flow/session.h"
#include "frontend/frontend_render.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "strings/string_slots.h"
#include "online/user_slots.h"
#include "render/text/text_box.h"
#include "render/text/text_paragraph.h"
#include "tests/frontend/frontend_draw_test.h"
#include "tests/render/text_layout_support.h"

namespace {

using namespace title;
using prismora::test::render::Stroke;

// The colour pointer and its copy serve different checks. The pointer can be compared with
// frontend_colour() to tell which table entry was drawn, while value keeps the channels as they
// were at the call, even if the pointed-to vector changes afterwards.
struct Panel {
  float x0, y0, x1, y1;
  const Vec4* colour;
  Vec4 value;
  uint32_t flags;
};
// Grows with each observed panel until it is cleared, so a test that draws more than once has to
// clear it in between or the panels of earlier draws are counted again.
std::vector<Panel> panels;
void RecordPanel(float x0, float y0, float x1, float y1, const Vec4* colour, uint32_t flags) {
  panels.push_back({x0, y0, x1, y1, colour, *colour, flags});
}

// A ratio of two channels does not change when both are scaled by one brightness, so a stroke can
// still be matched to one of these colours after the pulse or the fade has dimmed it.
const Vec4 kText{0, 0, 1, 1};          // green / blue 0
const Vec4 kValue{0, 1, 1, 1};         // green / blue 1
const Vec4 kDisabledText{0, 0.5f, 1, 1};  // green / blue 0.5
constexpr int32_t kTitleId = 40;

void LabelShort(TextBox* box) { text_box_add_printf(box, kText, "PLAY"); }
void LabelLong(TextBox* box) { text_box_add_printf(box, kText, "%s", std::string(80, 'W').c_str()); }
// Adds no line at all, so the label measures 0 wide; the geometry test expects a row of just
// MENU_LIST_MARGIN for it.
void LabelEmpty(TextBox* /*box*/) {}
// Written in kText, whose green is 0, yet the pulse test finds the value by green above 0. That
// test therefore relies on the draw giving the value text a colour other than the one passed here.
void ValueOn(TextBox* box) { text_box_add_printf(box, kText, "ON"); }
bool OnlyOddEnabled(MenuItemRef item) { return item.index % 2 == 1; }

struct ItemDraw {
  int32_t index;
  bool selected, disabled;
};
std::vector<ItemDraw> item_draws;
void RecordItemDraw(MenuItemRef item, bool selected, bool disabled) {
  item_draws.push_back({item.index, selected, disabled});
}
float layout_y_at_page_draw = 0;
// The layout line is shared state that moves during a draw, so it is copied while the callback
// runs instead of being read after menu_draw returns.
void RecordLayoutY() { layout_y_at_page_draw = menu_state.layout_y; }
void HeaderMovesDown(TextBox* box) {
  text_box_add_printf(box, kText, "HEADER");
  menu_state.layout_y += 10;
}

class MenuDraw : public prismora::test::frontend::FrontendDrawTest {
 protected:
  // The test colours are written after frontend_state_init has been given the block, so they are
  // the ones left in it. The fade is set to full for every test because the pulse test ends with
  // it at 0.5.
  void SetUp() override {
    FrontendDrawTest::SetUp();
    frontend_state_init(&frontend_colour_block);
    frontend_colour_block.entries[kColourPanel] = {1, 0, 0, 1};
    frontend_colour_block.entries[kColourSelected] = {0, 1, 0, 1};
    frontend_colour_block.entries[kColourDisabledPanel] = {1, 1, 0, 1};
    frontend_colour_block.entries[kColourText] = kText;
    frontend_colour_block.entries[kColourHighlight] = kValue;
    frontend_colour_block.entries[kColourDisabledText] = kDisabledText;
    // The expected sizes in the geometry test use a literal 12.0f for this scale, both for the
    // label width and for the row height, so the two must be changed together.
    label_scale.value = 12.0f;
    side_bar_brightness.value = 0.5f;
    side_bars_enabled.value = 1;
    header_enabled.value = 1;
    session_set_menu_fade(UI_K1);
    menu_state = MenuState{};
    panels.clear();
    item_draws.clear();
    ui_set_panel_observer(RecordPanel);
    std::snprintf(string_slots.slots[kTitleId].text, kStringSlotSize, "MAIN MENU");
  }
  void TearDown() override {
    // The observer outlives the fixture object, so it is removed before the base class tears down;
    // no later draw then reaches RecordPanel.
    ui_set_panel_observer(nullptr);
    FrontendDrawTest::TearDown();
  }
  // A page of n items with the given labels (cycled), the name hidden.
  static void OpenPage(int32_t n, std::vector<MenuTextCallback> labels = {LabelShort},
                       MenuPredicate predicate = nullptr) {
    menu_open({.page = kMainMenuPage, .reset_cursor = 1});
    menu_set_hide_user_name(1);
    // Labels repeat in order: with two of them, items 0 and 2 take the first and item 1 the
    // second. The list must not be empty, since its size is the divisor. Every item gets ValueOn,
    // so whether a value appears is up to the draw and the layout flag.
    for (int32_t i = 0; i < n; ++i) {
      menu_add_item(100 + i, nullptr, labels[size_t(i) % labels.size()], 0, predicate, 0, ValueOn);
    }
  }
  // Flags are compared as a whole, not bit by bit. A title band carries both PANEL_NO_LEFT and
  // PANEL_NO_RIGHT, so asking for one of them returns the side bar alone, and asking for 0 returns
  // the item rows.
  static std::vector<Panel> PanelsWithFlags(uint32_t flags) {
    std::vector<Panel> out;
    for (const Panel& p : panels) {
      if (p.flags == flags) out.push_back(p);
    }
    return out;
  }
  // Text strokes (blue, no red) whose start lies within y0..y1.
  static std::vector<Stroke> TextIn(const std::vector<Stroke>& strokes, float y0, float y1) {
    std::vector<Stroke> out;
    for (const Stroke& s : strokes) {
      if (s.r == 0 && s.b > 0 && s.y0 >= y0 && s.y0 <= y1) out.push_back(s);
    }
    return out;
  }
};

TEST_F(MenuDraw, RowsFillTheReservedHeightAboveTheBaseLine) {
  struct Case {
    const char* what;
    int32_t n;
    int32_t cursor;
    uint8_t layout_flag;
    float min_width;
    std::vector<MenuTextCallback> labels;
    float label_w;  // expected label column width
  };
  const float play = text_measure("PLAY") * 12.0f;
  const Case cases[] = {
      {"one item", 1, 0, 0, 0, {LabelShort}, play},
      {"three items", 3, 1, 0, 0, {LabelShort}, play},
      {"the selected row grows with the layout flag", 3, 2, 1, 0, {LabelShort}, play},
      {"a minimum width wider than the labels widens the rows", 2, 0, 0, 300, {LabelShort}, 300},
      {"a label wider than the maximum is held to it", 2, 0, 0, 0, {LabelShort, LabelLong},
       MENU_MAX_LIST_W},
      {"an empty label gives a row all the same", 2, 0, 0, 0, {LabelEmpty}, 0},
      {"24 items: the list never scrolls, every row is drawn", 24, 20, 0, 0, {LabelShort}, play},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panels.clear();
    OpenPage(c.n, c.labels);
    menu_set_layout_flag(c.layout_flag);
    menu_set_layout_float(c.min_width);
    // Set after OpenPage because opening with reset_cursor would put the cursor back. Index 1 has
    // to be the entry of kMainMenuPage, the page OpenPage opens.
    menu_state.remembered_cursors[1] = c.cursor;
    menu_draw();
    const std::vector<Panel> rows = PanelsWithFlags(0);
    ASSERT_EQ(rows.size(), size_t(c.n));
    // MENU_VALUE_SPACE is added once for the whole list, not once per row, because only the
    // cursor's row grows. Three items with the flag set reserve 3 * (12 + MENU_ROW_PITCH) +
    // MENU_VALUE_SPACE.
    const float reserved =
        (12.0f + MENU_ROW_PITCH) * float(c.n) + (c.layout_flag ? MENU_VALUE_SPACE : 0.0f);
    EXPECT_FLOAT_EQ(rows[0].y0, MENU_BASE_Y - reserved);
    for (int32_t i = 0; i < c.n; ++i) {
      const bool tall = i == c.cursor && c.layout_flag;
      EXPECT_FLOAT_EQ(rows[size_t(i)].y1 - rows[size_t(i)].y0,
                      (tall ? MENU_SELECTED_ROW_H : MENU_HEADER_H) + 12.0f) << "row " << i;
      if (i > 0) {
        EXPECT_FLOAT_EQ(rows[size_t(i)].y0, rows[size_t(i) - 1].y1 + MENU_TEXT_SCALE);
      }
      EXPECT_NEAR(rows[size_t(i)].x1 - rows[size_t(i)].x0, c.label_w + MENU_LIST_MARGIN, 1e-3f);
      EXPECT_FLOAT_EQ(rows[size_t(i)].x0 + rows[size_t(i)].x1, 2 * MENU_CENTRE_X);
    }
    // Together with the top edge checked above, this ties the constants to each other:
    // MENU_ROW_PITCH must equal MENU_HEADER_H + MENU_TEXT_SCALE, and MENU_VALUE_SPACE must equal
    // MENU_SELECTED_ROW_H - MENU_HEADER_H. Changing one of them alone breaks either the first
    // row's top or the last row's bottom.
    EXPECT_FLOAT_EQ(rows.back().y1, MENU_BASE_Y - MENU_TEXT_SCALE);
    // Side bars span the list from the screen's edges to just short of the rows.
    const std::vector<Panel> left = PanelsWithFlags(PANEL_NO_LEFT);
    const std::vector<Panel> right = PanelsWithFlags(PANEL_NO_RIGHT);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_FLOAT_EQ(left[0].x0, 0);
    EXPECT_FLOAT_EQ(left[0].x1, rows[0].x0 - MENU_TEXT_SCALE);
    EXPECT_FLOAT_EQ(right[0].x0, rows[0].x1 + MENU_TEXT_SCALE);
    EXPECT_FLOAT_EQ(right[0].x1, MENU_RIGHT_X);
    EXPECT_FLOAT_EQ(left[0].y0, rows[0].y0);
    EXPECT_FLOAT_EQ(left[0].y1, rows.back().y1);
    // The panel colour has red 1 and alpha 1 and side_bar_brightness is 0.5, so 0.5 in both
    // channels shows that the brightness scales the alpha along with the colour.
    EXPECT_FLOAT_EQ(left[0].value.x, 0.5f);
    EXPECT_FLOAT_EQ(left[0].value.w, 0.5f);
    // Only the cursor's row has the inner frame.
    const std::vector<Panel> frames = PanelsWithFlags(PANEL_NO_FILL);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FLOAT_EQ(frames[0].y0, rows[size_t(c.cursor)].y0 + MENU_INSET);
    EXPECT_FLOAT_EQ(frames[0].y1, rows[size_t(c.cursor)].y1 - MENU_INSET);
  }
}

// Selection wins over disabling for the panel but not for the label: with the cursor on disabled
// item 0 the row is drawn in kColourSelected while its text keeps the disabled ratio of 0.5. A
// cursor of -1 selects no row, so each falls back to its plain or disabled panel.
TEST_F(MenuDraw, SelectedDisabledAndPlainRowsTakeTheirColours) {
  // Items 0 and 2 are disabled; the cursor walks over all three.
  struct Case {
    int32_t cursor;
    int32_t panel[3];
    float label_ratio[3];  // green / blue of each row's label
  };
  const Case cases[] = {
      {0, {kColourSelected, kColourPanel, kColourDisabledPanel}, {0.5f, 0, 0.5f}},
      {1, {kColourDisabledPanel, kColourSelected, kColourDisabledPanel}, {0.5f, 0, 0.5f}},
      {-1, {kColourDisabledPanel, kColourPanel, kColourDisabledPanel}, {0.5f, 0, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    panels.clear();
    OpenPage(3, {LabelShort}, OnlyOddEnabled);
    menu_state.remembered_cursors[1] = c.cursor;
    menu_draw();
    const std::vector<Stroke> strokes = Take();
    const std::vector<Panel> rows = PanelsWithFlags(0);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      // Compares addresses, so a panel drawn from a copy of the right colour would fail here.
      EXPECT_EQ(rows[i].colour, frontend_colour(c.panel[i])) << "row " << i;
      const std::vector<Stroke> label = TextIn(strokes, rows[i].y0, rows[i].y1);
      // Without this check a row whose label was not drawn would pass, because the loop below
      // would have no strokes to look at.
      ASSERT_FALSE(label.empty()) << "row " << i;
      for (const Stroke& s : label) EXPECT_FLOAT_EQ(s.g / s.b, c.label_ratio[i]) << "row " << i;
    }
  }
}

TEST_F(MenuDraw, ThePulseKeepsTheSelectedLabelAboveItsNeighboursAndTheFadeSparesTheValue) {
  // Brightness of the selected row's label, its neighbour's label and the value text.
  struct Seen {
    // The -1 defaults stand for text that was not found, and they fail the greater-than-zero
    // assertions made on the neighbour and the value.
    float label = -1, neighbour = -1, value = -1;
  };
  // Draws a two-item page with a given pulse and fade and reads the brightness back from blue. No
  // menu_update runs between the settings and the draw, so neither is advanced by a frame. The
  // layout flag is needed for the value text to appear in the selected row.
  auto draw = [&](float pulse, float fade) {
    OpenPage(2);
    menu_set_layout_flag(1);
    menu_state.pulse = pulse;
    session_set_menu_fade(fade);
    panels.clear();
    menu_draw();
    const std::vector<Stroke> strokes = Take();
    const std::vector<Panel> rows = PanelsWithFlags(0);
    Seen seen;
    for (const Stroke& s : TextIn(strokes, rows[0].y0, rows[0].y1)) {
      if (s.g == 0) seen.label = s.b;
      if (s.g > 0) seen.value = s.b;
    }
    EXPECT_TRUE(TextIn(strokes, rows[1].y0, rows[1].y1).size() > 0);
    for (const Stroke& s : TextIn(strokes, rows[1].y0, rows[1].y1)) {
      EXPECT_EQ(s.g, 0) << "only the selected row shows its value";
      seen.neighbour = s.b;
    }
    return seen;
  };
  // Over a whole cycle of the pulse the highlight never sinks to the plain text's level.
  float brightest = 0, dimmest = 1e9f;
  for (int step = 0; step < 32; ++step) {
    // Spreads 32 samples over one period starting at -pi: step 0 gives -pi, step 16 gives 0 and
    // step 31 gives 15/16 pi, about 2.95. The end point pi is left out because it is the same
    // phase as -pi.
    const float pulse = float(step) / 32.0f * 2.0f * float(M_PI) - float(M_PI);
    const Seen seen = draw(pulse, UI_K1);
    ASSERT_GT(seen.neighbour, 0);
    EXPECT_GT(seen.label, seen.neighbour * 1.2f) << "pulse " << pulse;
    brightest = std::max(brightest, seen.label);
    dimmest = std::min(dimmest, seen.label);
  }
  EXPECT_GT(brightest / dimmest, 1.2f) << "the highlight still pulses";
  // Both draws use pulse 0, which leaves the fade as the only difference between them. The ratios
  // must then be exactly the fade, 0.5, for both labels and 1 for the value.
  const Seen full = draw(0, UI_K1);
  const Seen faded = draw(0, 0.5f);
  ASSERT_GT(full.value, 0);
  EXPECT_NEAR(faded.label / full.label, 0.5f, 1e-4f);
  EXPECT_NEAR(faded.neighbour / full.neighbour, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(faded.value, full.value);
}

TEST_F(MenuDraw, TheTitleSitsAboveTheListAndDialogsGetSpinners) {
  for (uint8_t flagged : {0, 1}) {
    SCOPED_TRACE(int(flagged));
    panels.clear();
    OpenPage(3);
    menu_set_title(kTitleId);
    menu_set_title_flag(flagged);
    menu_draw();
    const std::vector<Stroke> strokes = Take();
    const std::vector<Panel> rows = PanelsWithFlags(0);
    const std::vector<Panel> bands = PanelsWithFlags(PANEL_NO_LEFT | PANEL_NO_RIGHT);
    ASSERT_EQ(bands.size(), 1u);
    // The page is stacked upwards: the title band ends one MENU_TEXT_SCALE above the first row,
    // and the layout line is left the same distance above the band, ready for whatever is placed
    // next.
    EXPECT_FLOAT_EQ(bands[0].y1 + MENU_TEXT_SCALE, rows[0].y0);
    EXPECT_FLOAT_EQ(bands[0].x0, 0);
    EXPECT_FLOAT_EQ(bands[0].x1, MENU_RIGHT_X);
    EXPECT_EQ(bands[0].colour, frontend_colour(kColourPanel));
    EXPECT_FLOAT_EQ(menu_state.layout_y, bands[0].y0 - MENU_TEXT_SCALE);
    EXPECT_FALSE(TextIn(strokes, bands[0].y0, bands[0].y1).empty());
    // The leading segment of each spinner, outer and inner, is the value colour.
    int leading = 0;
    // The range is widened by the spinner radius because a spinner can reach past the band. Item
    // labels caught by the wider range are not counted, since kText has no green.
    for (const Stroke& s : TextIn(strokes, bands[0].y0 - SPIN_OUTER_R, bands[0].y1 + SPIN_OUTER_R)) {
      if (s.g > 0 && s.g == s.b) ++leading;
    }
    // Two spinners with an outer and an inner leading segment each make 4.
    EXPECT_EQ(leading, flagged ? 4 : 0);
  }
}

TEST_F(MenuDraw, ATooTallTitleIsNarrowedOnce) {
  std::string words;
  for (int i = 0; i < 12; ++i) words += "NARROWING ";
  // The slot must hold all 120 characters and the terminator. snprintf would cut a longer text,
  // while the expected height below is measured from the whole of words.
  std::snprintf(string_slots.slots[kTitleId].text, kStringSlotSize, "%s", words.c_str());
  menu_open({.reset_cursor = 1, .title = kTitleId});
  menu_draw();
  const std::vector<Panel> bands = PanelsWithFlags(PANEL_NO_LEFT | PANEL_NO_RIGHT);
  ASSERT_EQ(bands.size(), 1u);
  const float narrowed = text_printf_wrapped_height(MENU_TITLE_SCALE_Y, MENU_TITLE_SCALE_Y,
                                                    MENU_TEXT_SCALE, MENU_TITLE_WRAP_W, "%s",
                                                    words.c_str()) + MENU_TITLE_MARGIN;
  EXPECT_FLOAT_EQ(bands[0].y1 - bands[0].y0, narrowed);
}

// The callback receives the same selected and disabled state that rows would be drawn with: the
// cursor is on item 1, the one item the predicate enables. The side bars go away together with the
// rows.
TEST_F(MenuDraw, AnItemDrawPageGetsNoRowsButItsCallbackPerItem) {
  OpenPage(3, {LabelShort}, OnlyOddEnabled);
  menu_set_item_draw_callback(RecordItemDraw);
  menu_set_title(kTitleId);
  menu_state.remembered_cursors[1] = 1;
  menu_draw();
  EXPECT_TRUE(PanelsWithFlags(0).empty());
  EXPECT_TRUE(PanelsWithFlags(PANEL_NO_LEFT).empty());
  EXPECT_EQ(PanelsWithFlags(PANEL_NO_LEFT | PANEL_NO_RIGHT).size(), 1u) << "the title stays";
  ASSERT_EQ(item_draws.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(item_draws[size_t(i)].index, i);
    EXPECT_EQ(item_draws[size_t(i)].selected, i == 1);
    EXPECT_EQ(item_draws[size_t(i)].disabled, i != 1);
  }
}

TEST_F(MenuDraw, TheHeaderAndThePageDrawReadTheLayoutLine) {
  menu_open({.draw = RecordLayoutY, .reset_cursor = 1});
  menu_set_hide_user_name(1);
  menu_draw();
  EXPECT_FLOAT_EQ(layout_y_at_page_draw, MENU_BASE_Y - MENU_TEXT_SCALE);
  // header_enabled is 1 here, yet there is no header panel, because no header callback has been
  // set.
  EXPECT_TRUE(panels.empty());

  // The header callback's move places the header panel but not the list below it.
  menu_set_header_callback(HeaderMovesDown);
  menu_draw();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_FLOAT_EQ(panels[0].y0, MENU_HEADER_BASE_Y + 10);
  EXPECT_FLOAT_EQ(panels[0].y1, MENU_HEADER_BASE_Y + 10 + MENU_HEADER_H);
  EXPECT_EQ(panels[0].flags, PANEL_NO_LEFT | PANEL_NO_RIGHT);

  panels.clear();
  // The header callback is still set from the previous draw, so the missing panel is due to this
  // switch alone.
  header_enabled.value = 0;
  menu_draw();
  EXPECT_TRUE(panels.empty());
}

TEST_F(MenuDraw, TheUserNameShowsUnlessThePageHidesIt) {
  std::snprintf(user_slots[0].name, sizeof user_slots[0].name, "PLAYER");
  session_set_current_user(0);
  for (uint8_t hide : {0, 1}) {
    menu_open({.reset_cursor = 1});
    menu_set_hide_user_name(hide);
    menu_draw();
    int name_strokes = 0;
    // The colours SetUp assigns to menu text have no red, so red marks the name. The limit allows
    // one unit of slack above MENU_NAME_Y.
    for (const Stroke& s : Take()) name_strokes += s.r > 0 && s.y0 >= MENU_NAME_Y - 1 ? 1 : 0;
    EXPECT_EQ(name_strokes > 0, hide == 0) << int(hide);
  }
}

// The other tests call menu_draw directly; this one checks that frontend_render reaches it, with
// one row for each of the two items.
TEST_F(MenuDraw, FrontendRenderDrawsTheOpenPage) {
  OpenPage(2);
  frontend_render();
  EXPECT_EQ(PanelsWithFlags(0).size(), 2u);
}

}  // namespace
