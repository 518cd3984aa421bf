// The join page's drawing against fixture groups: the player lines each layout and pairs cell
// lists, the cells' outlines and dimming, the mode cells' names, and the player panels with
// their prompts, points and role marks, with the block frames bright or dim.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "flow/session.h"
#include "foundation/frame_input.h"
#include "foundation/pad_reader.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/join_page.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "render/text/text_box.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "tests/frontend/frontend_draw_test.h"
#include "tests/support/draw_recorder.h"

namespace join_draw_test {

using namespace title;
using prismora::test::DrawnPanel;
using prismora::test::DrawRecorder;

// Every colour entry k is {k / 32, 0, 1, 1}, so a colour names its entry.
Vec4 Entry(int32_t k) { return {float(k) / 32.0f, 0.0f, 1.0f, 1.0f}; }
// Recovers the entry from red divided by blue. Dimming scales both alike, so the ratio survives
// it: entry 10 at level 0.35 has red 0.109375 and blue 0.35, which still gives 10. Rounding takes
// up the float error. Blue is left to be read as the brightness, and must not be zero here.
int32_t EntryOf(const Vec4& c) { return int32_t(std::lround(c.x * 32.0f / c.z)); }

// Writes straight into the slot table; a text longer than the slot is cut and still terminated.
void SetString(uint32_t id, const char* text) {
  std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s", text);
}

// A line of a cell's player list: its text ("" for the spacer between teams) and colour entry.
struct Line {
  std::string text;
  // -1 for a spacer, which has no text and so no colour to read.
  int32_t entry;
  bool operator==(const Line&) const = default;
};
// Lets the test library print a line when a list differs. It is found through the type's
// namespace, so it must stay beside Line.
std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "{\"" << l.text << "\", " << l.entry << "}";
}

// Starts with four connected pads and only the owner, user 0, joined. Tests change join_slots and
// join_page_state directly, then call one drawing function and read the recorder, without going
// through menu input.
class JoinDraw : public prismora::test::frontend::FrontendDrawTest {
 protected:
  void SetUp() override {
    FrontendDrawTest::SetUp();
    saved_colours_ = frontend_colour_block;
    for (int32_t k = 0; k < kFrontendColourCount; ++k) frontend_colour_block.entries[k] = Entry(k);
    for (PadRecord& r : pads_) r = PadRecord{0, 1, {}};
    // The prompts depend on the frame input and not on pads_ itself, so a test that changes a pad
    // must read and set the input again.
    frame_input_set(frame_input_read({4, pads_}));
    for (int32_t u = 0; u < 4; ++u) {
      settings_reset(u);
      std::snprintf(user_slot_get(u)->name, sizeof user_slot_get(u)->name, "NAME%d", u + 1);
    }
    settings_for_user(0)->unlocked_slots = 0x3F;
    session_set_current_user(0);
    // Both states are blanked before the page is reset and opened; in the other order the blanks
    // would wipe what those calls set up.
    menu_state = MenuState{};
    join_page_state = JoinPageState{};
    join_page_reset(0);
    menu_open_join_page(1);
    SetString(67, "PLAYERS");
    SetString(133, "PRESS A");
    SetString(134, "CONNECT");
    SetString(122, "SCORE");
    SetString(30, "BLITZ");
    // Each heading's text carries its slot id, so a heading found by text is known to come from
    // that slot.
    for (uint32_t id : {111u, 112u, 24u, 25u}) SetString(id, ("H" + std::to_string(id)).c_str());
  }
  // The palette and the frame input are shared with other tests, so the saved colours go back and
  // the input is emptied.
  void TearDown() override {
    frame_input_set({});
    frontend_colour_block = saved_colours_;
    FrontendDrawTest::TearDown();
  }

  // Changes only the joined flags; teams and points stay as they were.
  static void SetJoined(std::initializer_list<int32_t> pads) {
    for (JoinSlot& s : join_slots) s.joined = 0;
    for (int32_t p : pads) join_slots[p].joined = 1;
  }
  // A group playing as pairs under `layout`, as the page leaves it after the pairs cell.
  static void PairUp(std::initializer_list<int32_t> pads, int32_t layout, uint8_t swap0) {
    SetJoined(pads);
    join_page_state = JoinPageState{0.0f, swap0, 0, 1, layout};
    for (int32_t i = 0; i < kJoinSlotCount; ++i) join_slots[i].team = team_layout_table[layout][i];
    // Runs last because the joined flags and the teams from the layout's row must both be in place
    // before it.
    join_teams_normalise();
  }
  // Builds the list in a fresh box without drawing it. A line with a null text becomes "" with
  // entry -1, which is how the expected lists write a spacer.
  static std::vector<Line> Lines(int32_t layout, uint8_t pairs, uint8_t many) {
    TextBox box;
    text_box_init(&box);
    join_team_text_build(&box, layout, pairs, many);
    std::vector<Line> out;
    for (int32_t i = 0; i < box.lines_used; ++i) {
      const TextBoxLine& l = box.lines[i];
      out.push_back({l.text != nullptr ? l.text : "", l.text != nullptr ? EntryOf(l.colour) : -1});
    }
    return out;
  }
  // The panels a cell draws, unselected unless said.
  std::vector<DrawnPanel> CellPanels(int32_t index, bool selected = false, bool disabled = false) {
    // Clears the texts along with the panels, so after this call the recorder's texts also belong
    // to this one cell.
    recorder.Clear();
    join_cell_draw(MenuItemRef{index, menu_item_id_at(index)}, selected, disabled);
    return recorder.panels;
  }

  DrawRecorder recorder;
  PadRecord pads_[4];

 private:
  FrontendColourTable saved_colours_{};
};

// Layout 1 groups slots 0 and 1 against 2 and 3, layout 2 groups 0 and 2 against 1 and 3, layout 3
// groups 0 and 3 against 1 and 2. With slots 0, 1 and 3 joined under layout 3, slots 0 and 3 form
// a pair and get role labels, while slot 1 is alone and keeps its player label. The spacer appears
// only between two teams that both have lines.
TEST_F(JoinDraw, EachCellListsThePlayersAsItWouldGroupThem) {
  const std::string p1 = JOIN_LABEL_PLAYER_1, p2 = JOIN_LABEL_PLAYER_2, p3 = JOIN_LABEL_PLAYER_3,
                    p4 = JOIN_LABEL_PLAYER_4;
  const std::string a1 = JOIN_LABEL_ROLE1_1, b1 = JOIN_LABEL_ROLE2_1, a2 = JOIN_LABEL_ROLE1_2,
                    b2 = JOIN_LABEL_ROLE2_2;
  struct Case {
    const char* what;
    std::vector<int32_t> joined;
    int32_t layout;
    // With many at 0 all four players are listed, joined or not.
    uint8_t pairs, many;
    std::vector<Line> lines;
  };
  // Without teams the colour is entry 12 plus the slot; with teams it is 12 plus the team, so both
  // members share one.
  const Case cases[] = {
      {"no teams: each joined player in its own colour", {0, 2}, 0, 0, 1, {{p1, 12}, {p3, 14}}},
      {"no teams, everybody listed when many is clear", {0}, 0, 1, 0,
       {{p1, 12}, {p2, 13}, {p3, 14}, {p4, 15}}},
      {"layout 1: two teams with a spacer", {0, 1, 2, 3}, 1, 0, 1,
       {{p1, 12}, {p2, 12}, {"", -1}, {p3, 13}, {p4, 13}}},
      {"layout 2 as pairs: each pair named by its first slot", {0, 1, 2, 3}, 2, 1, 1,
       {{a1, 12}, {b1, 12}, {"", -1}, {a2, 13}, {b2, 13}}},
      {"layout 3, an incomplete team is no pair", {0, 1, 3}, 3, 1, 1,
       {{a1, 12}, {b1, 12}, {"", -1}, {p2, 13}}},
      {"one team present: no spacer", {0, 1}, 1, 1, 1, {{a1, 12}, {b1, 12}}},
      {"a negative layout lists teams in the first order", {0, 1, 2, 3}, -1, 0, 1,
       {{p1, 12}, {p2, 12}, {"", -1}, {p3, 13}, {p4, 13}}},
      {"a layout above 3 uses the last order", {0, 1, 2, 3}, 9, 0, 1,
       {{p1, 12}, {p4, 12}, {"", -1}, {p2, 13}, {p3, 13}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetJoined({});
    for (int32_t p : c.joined) join_slots[p].joined = 1;
    EXPECT_EQ(Lines(c.layout, c.pairs, c.many), c.lines);
  }
}

// Cells 13 and 14 stand for layouts 1 and 2, cell 16 for pairs off and cell 17 for pairs on. Pairs
// on takes the later of the current layout and the one that unites two joined players: slots 0 and
// 1 need layout 1, but a current layout of 2 wins. Pads 0 and 3 need layout 3.
TEST_F(JoinDraw, LayoutAndPairsCellsGroupThePlayersTheirOwnWay) {
  struct Case {
    const char* what;
    std::vector<int32_t> joined;
    int32_t team_layout;
    int32_t index;
    int32_t layout;
    uint8_t pairs, many;
  };
  const Case cases[] = {
      {"a layout cell shows its own layout, everybody while fewer than three", {0, 1}, 0, 14, 2,
       0, 0},
      {"a layout cell with three lists the joined", {0, 1, 2}, 0, 13, 1, 0, 1},
      {"pairs off with two: no teams", {0, 2}, 2, 16, 0, 0, 1},
      {"pairs off with three: the current layout", {0, 1, 2}, 3, 16, 3, 0, 1},
      {"pairs on with two: the layout that puts them together", {0, 3}, 0, 17, 3, 1, 1},
      {"pairs on: at least layout 1", {0, 1, 2}, 0, 17, 1, 1, 1},
      {"pairs on: a later current layout wins", {0, 1}, 2, 17, 2, 1, 1},
      {"pairs on alone: layout 1, everybody", {0}, 0, 17, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetJoined({});
    for (int32_t p : c.joined) join_slots[p].joined = 1;
    join_page_state.team_layout = c.team_layout;
    const JoinCellGrouping g = join_cell_grouping(c.index);
    EXPECT_EQ(g.layout, c.layout);
    EXPECT_EQ(g.pairs, c.pairs);
    EXPECT_EQ(g.many, c.many);
  }
}

TEST_F(JoinDraw, AFullBoxTakesNoMoreLines) {
  SetJoined({0, 1, 2, 3});
  TextBox box;
  text_box_init(&box);
  // The filler leaves room for one line. Player 1 takes it, and the other players and the spacer
  // must be dropped without writing past the array.
  for (int i = 0; i < kTextBoxItems - 1; ++i) text_box_new_line(&box);
  join_team_text_build(&box, 1, 0, 1);
  EXPECT_EQ(box.lines_used, kTextBoxItems);
  EXPECT_STREQ(box.lines[kTextBoxItems - 1].text, JOIN_LABEL_PLAYER_1);
}

// Kind 1 and 2 give the role labels, other kinds the plain player label, numbered from the slot
// plus one. Slots outside 0 to 3 give an empty text, never a null.
TEST_F(JoinDraw, PlayerLabelsBySlotAndKind) {
  EXPECT_STREQ(join_player_label(0, 1), JOIN_LABEL_ROLE1_1);
  EXPECT_STREQ(join_player_label(2, 2), JOIN_LABEL_ROLE2_3);
  EXPECT_STREQ(join_player_label(3, 0), JOIN_LABEL_PLAYER_4);
  EXPECT_STREQ(join_player_label(1, 7), JOIN_LABEL_PLAYER_2);
  EXPECT_STREQ(join_player_label(-1, 1), "");
  EXPECT_STREQ(join_player_label(4, 3), "");
}

// Cells 13 and 17 match the layout and pairs set here, so they keep an outline in entry 4 although
// the cursor is on cell 0. The 0.45 is the dimming of cells outside the cursor's block, read from
// the blue channel.
TEST_F(JoinDraw, TheCurrentSettingsCellsKeepTheirOutlineAndOtherGroupsDim) {
  SetJoined({0, 1, 2});
  join_page_state.team_layout = 1;
  join_page_state.pairs_on = 1;
  menu_set_cursor(0);
  struct Case {
    const char* what;
    int32_t index;
    bool selected;
    int32_t outline;  // entry of the outline panel, -1 none
    int32_t panel;    // entry of the cell panel
    float panel_scale;
  };
  const Case cases[] = {
      {"the current layout's cell, cursor elsewhere", 13, false, 4, 0, 0.45f},
      {"the current pairs cell, cursor elsewhere", 17, false, 4, 0, 0.45f},
      {"another layout cell: no outline, dimmed", 14, false, -1, 0, 0.45f},
      {"a mode cell in the cursor's block: full panel", 1, false, -1, 0, 1.0f},
      {"a mode cell of the other block: dimmed", 4, false, -1, 0, 0.45f},
      {"the selected cell: its outline and panel in entry 1", 0, true, 1, 1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<DrawnPanel> panels = CellPanels(c.index, c.selected);
    // The outline is drawn before the cell's own panel, so it is panels[0] when present and the
    // cell is the last one.
    ASSERT_EQ(panels.size(), c.outline >= 0 ? 2u : 1u);
    if (c.outline >= 0) {
      EXPECT_EQ(panels[0].flags, PANEL_NO_FILL);
      EXPECT_EQ(EntryOf(panels[0].colour), c.outline);
      EXPECT_GT(panels[0].x0, panels[1].x0) << "the outline sits inside the cell";
    }
    const DrawnPanel& cell = panels.back();
    EXPECT_EQ(cell.flags, 0u);
    EXPECT_FLOAT_EQ(cell.colour.z, c.panel_scale);
    EXPECT_EQ(EntryOf(cell.colour), c.panel);
  }
  // The current layout's cell keeps its outline when the cursor is on it.
  menu_set_cursor(13);
  const std::vector<DrawnPanel> selected = CellPanels(13, true);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(EntryOf(selected[0].colour), 4);
}

TEST_F(JoinDraw, ADisabledCellIsOnePanelInEntry8) {
  // Disabling replaces the usual panel colours with entry 8 and adds no outline.
  const std::vector<DrawnPanel> panels = CellPanels(13, false, true);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(EntryOf(panels[0].colour), 8);
}

TEST_F(JoinDraw, ModeNamesSitInsideTheirCellsAndTheSelectedCellIsTheBrightest) {
  // The name's glyph box (centred on its x, its scale high below its y) inside the cell panel
  // with this much room, in both blocks and both rows, selected or not.
  constexpr float kMargin = 4.0f;
  SetJoined({0, 1});
  SetString(31, "LAST STAND");
  for (int32_t i : {0, 5, 6, 11}) {
    for (bool selected : {false, true}) {
      SCOPED_TRACE(testing::Message() << "cell " << i << (selected ? " selected" : ""));
      menu_state.pulse = 3.1416f;  // the pulse at its lowest
      const std::vector<DrawnPanel> panels = CellPanels(i, selected);
      ASSERT_FALSE(panels.empty());
      const DrawnPanel& cell = panels.back();
      ASSERT_FALSE(recorder.texts.empty());
      // The name is the first text a mode cell draws.
      const prismora::test::DrawnText& name = recorder.texts[0];
      // The measured width counts as at most 84, so a name measuring 100 is taken to reach 42 to
      // each side.
      const float half = std::min(text_measure(name.text.c_str()) * name.sx, 84.0f) / 2;
      EXPECT_GE(name.x - half, cell.x0 + kMargin);
      EXPECT_LE(name.x + half, cell.x1 - kMargin);
      EXPECT_GE(name.y, cell.y0 + kMargin);
      EXPECT_LE(name.y + name.sy, cell.y1 - kMargin) << "on or past the lower border";
      if (selected) {
        // An unselected name has blue 1, so even with the pulse at its lowest the selected name
        // must exceed 1.05.
        EXPECT_GT(name.colour.z, Entry(2).z * 1.05f) << "brighter than an unselected cell";
      }
    }
  }
}

TEST_F(JoinDraw, AModeCellWithoutItsEmblemStillShowsItsName) {
  // The test process loads no data module: no emblem handle resolves.
  SetJoined({0, 1});
  recorder.Clear();
  // Item id 30 is also the string slot of the name, which is where "BLITZ" comes from.
  join_cell_draw(MenuItemRef{0, 30}, false, false);
  const auto* name = recorder.Find("BLITZ");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(EntryOf(name->colour), 2);
  recorder.Clear();
  join_cell_draw(MenuItemRef{3, 30}, false, true);
  ASSERT_NE(recorder.Find("BLITZ"), nullptr);
  EXPECT_EQ(EntryOf(recorder.Find("BLITZ")->colour), 9) << "a disabled cell's name";
}

TEST_F(JoinDraw, OnePlayerShowsTheOwnerAndDimBlocks) {
  join_slots[0].points_total = 1234;
  recorder.Clear();
  join_page_draw();
  // The owner's panel: name, points, the mark of player 1, all in team 0's colour.
  const auto* name = recorder.Find("NAME1");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(EntryOf(name->colour), 12);
  ASSERT_NE(recorder.Find(std::string("SCORE  ") + number_to_text_grouped(1234)), nullptr);
  const auto* mark = recorder.Find(std::string(1, char(12)));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(EntryOf(mark->colour), 12);
  // The empty slots invite their connected pads.
  for (const char* other : {"NAME2", "NAME3", "NAME4"}) EXPECT_NE(recorder.Find(other), nullptr);
  int prompts = 0;
  // Counts whole texts equal to the prompt: three empty slots with connected pads make three, and
  // the owner's slot adds none.
  for (const auto& t : recorder.texts) prompts += t.text == "PRESS A" ? 1 : 0;
  EXPECT_EQ(prompts, 3);
  // Every heading in entry 11, every block panel (entry 10, flags 2 or 4 inside the frames) dim.
  for (const char* heading : {"H112", "H111", "H24", "H25"}) {
    ASSERT_NE(recorder.Find(heading), nullptr) << heading;
    EXPECT_EQ(EntryOf(recorder.Find(heading)->colour), 11) << heading;
  }
  int dim_blocks = 0;
  for (const DrawnPanel& p : recorder.panels) {
    if (EntryOf(p.colour) == 10 && p.flags != 0) {
      EXPECT_FLOAT_EQ(p.colour.z, 0.35f);
      ++dim_blocks;
    }
  }
  EXPECT_EQ(dim_blocks, 4);
}

// Three joined players make all four blocks usable, which turns their headings from entry 11 to 4.
// Brightness is separate: only the block holding the cursor is at level 1.
TEST_F(JoinDraw, UsableBlocksHaveBrightHeadingsAndTheCursorsBlockIsLit) {
  SetJoined({0, 1, 2});
  menu_set_cursor(14);  // a layout cell
  recorder.Clear();
  join_page_draw();
  for (const char* heading : {"H112", "H111", "H24", "H25"}) {
    EXPECT_EQ(EntryOf(recorder.Find(heading)->colour), 4) << heading;
  }
  // Collected in drawing order, so the expected list fixes the order of the blocks as well as
  // their levels.
  std::vector<float> block_levels;
  for (const DrawnPanel& p : recorder.panels) {
    if (EntryOf(p.colour) == 10 && p.flags != 0) block_levels.push_back(p.colour.z);
  }
  // Competitive, co-operative, layout (lit), pairs.
  EXPECT_EQ(block_levels, (std::vector<float>{0.35f, 0.35f, 1.0f, 0.35f}));
}

TEST_F(JoinDraw, APairShowsItsRoleMarksAndASwapExchangesThem) {
  PairUp({0, 1}, 1, 0);
  // The index counts marks drawn, not slots: when slots 1 and 3 are joined, index 0 is slot 1.
  // at() throws if a mark is missing, so a short list cannot be read past its end.
  auto mark_of = [this](int32_t slot) {
    recorder.Clear();
    join_page_draw_slots();
    // The marks are the one-character texts, in slot order.
    std::vector<char> marks;
    for (const auto& t : recorder.texts) {
      if (t.text.size() == 1) marks.push_back(t.text[0]);
    }
    return marks.at(size_t(slot));
  };
  EXPECT_EQ(mark_of(0), char(22)) << "role 1 of the pair starting at slot 0";
  EXPECT_EQ(mark_of(1), char(21)) << "role 2";
  // The last argument is the first pair's swap flag; only the two marks change places, the slots
  // stay put.
  PairUp({0, 1}, 1, 1);
  EXPECT_EQ(mark_of(0), char(21));
  EXPECT_EQ(mark_of(1), char(22));

  // A pair of slots 1 and 3 (layout 2) uses the second pair's marks.
  PairUp({1, 3}, 2, 0);
  EXPECT_EQ(mark_of(0), char(24));
  EXPECT_EQ(mark_of(1), char(23));
}

TEST_F(JoinDraw, UnpluggingAnEmptySlotsPadSwitchesItsPrompt) {
  // Only the middle prompt may change: slot 0 belongs to the owner and shows none, so the recorded
  // prompts are those of slots 1, 2 and 3.
  pads_[2].connected = 0;
  frame_input_set(frame_input_read({4, pads_}));
  recorder.Clear();
  join_page_draw_slots();
  std::vector<std::string> prompts;
  for (const auto& t : recorder.texts) {
    if (t.text == "PRESS A" || t.text == "CONNECT") prompts.push_back(t.text);
  }
  EXPECT_EQ(prompts, (std::vector<std::string>{"PRESS A", "CONNECT", "PRESS A"}));
}

}  // namespace join_draw_test
