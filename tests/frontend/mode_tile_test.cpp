// The mode tiles drawn against fixture profiles and friends' boards: which texts each state puts
// in the information column, the panel colours, the progress percentage and the friends' rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/mode_page.h"
#include "strings/string_slots.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "online/friends_board.h"
#include "online/mode_slots.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "tests/frontend/frontend_draw_test.h"
#include "tests/render/text_layout_support.h"
#include "tests/support/draw_recorder.h"

namespace mode_tile_test {

using namespace title;
using prismora::test::DrawRecorder;

// What the menu draw leaves in layout_y for the mode page (header at the foot, no list).
constexpr float kLayoutY = 318.0f;

// Every colour entry k is {k / 32, 0, 1, 1}, so a colour names its entry.
Vec4 Entry(int32_t k) { return {float(k) / 32.0f, 0.0f, 1.0f, 1.0f}; }

void SetString(uint32_t id, const char* text) {
  std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s", text);
}

class ModeTile : public prismora::test::frontend::FrontendDrawTest {
 protected:
  void SetUp() override {
    FrontendDrawTest::SetUp();
    for (int32_t k = 0; k < kFrontendColourCount; ++k) frontend_colour_block.entries[k] = Entry(k);
    menu_state = MenuState{};
    menu_state.layout_y = kLayoutY;
    settings_reset(0);
    progress_max.value = 400;
    session_set_current_user(0);
    user_slot_get(0)->signin_state = 1;
    friends_board = FriendsBoard{};
    game_state.high_scores[0].entries[kHighScoreBest].score = 123456;
    for (auto [id, text] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {123, "BEST"}, {125, "LOADING"}, {135, "LOCKED"}, {136, "NEW"}, {138, "PROGRESS"},
             {139, "NO ROWS"}, {140, "OFFLINE"}, {143, "HINT5"}, {144, "HINT1"}}) {
      SetString(id, text);
    }
  }
  // Draws tile `index` unselected and returns the texts of its information column.
  std::vector<std::string> Info(int32_t index, bool selected = false) {
    recorder.Clear();
    mode_tile_draw(MenuItemRef{index, kModeItemIds[index]}, selected, false);
    const float x = index <= 2 ? 20.0f : 325.0f;
    return recorder.TextsIn(x + 90.0f, x + 300.0f);
  }
  DrawRecorder recorder;
};

TEST_F(ModeTile, TheInformationColumnFollowsTheModeState) {
  struct Case {
    const char* what;
    uint32_t unlocked;
    int32_t progress_slot1;  // mode 0's progress, which unlocks mode 5
    int32_t progress_slot4;  // mode 5's
    int32_t board_state;
    int32_t signin;
    int32_t index;
    std::vector<std::string> expected;
  };
  const std::string best = number_to_text_grouped(123456);
  const Case cases[] = {
      {"mode 0 never shows the new mark: its best score and the offline note", 0x02, 0, 0, 0, 1,
       0, {"BEST", best, "OFFLINE"}},
      {"online without friends' rows: the other note", 0x02, 5, 0, 0, 2, 0,
       {"BEST", best, "NO ROWS"}},
      {"a read running shows the loading text", 0x02, 5, 0, kFriendsBoardReading, 1, 0,
       {"LOADING"}},
      {"a mode just unlocked and never played is new", 0x12, 400, 0, 0, 1, 1, {"NEW"}},
      {"locked, its predecessor open: lock text, progress and hint", 0x02, 200, 0, 0, 1, 1,
       {"LOCKED", "PROGRESS  50%", "HINT5"}},
      {"progress 0 shows 0", 0x02, 0, 0, 0, 1, 1, {"LOCKED", "PROGRESS  0%", "HINT5"}},
      {"progress at the maximum shows 100", 0x02, 400, 0, 0, 1, 1,
       {"LOCKED", "PROGRESS  100%", "HINT5"}},
      {"a progress word read as unsigned is held to 100", 0x02, -1, 0, 0, 1, 1,
       {"LOCKED", "PROGRESS  100%", "HINT5"}},
      {"two steps down the chain: only the lock text", 0x02, 0, 0, 0, 1, 2, {"LOCKED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserSettingsRecord& s = *settings_for_user(0);
    s.unlocked_slots = c.unlocked;
    s.slot_progress[1] = c.progress_slot1;
    s.slot_progress[4] = c.progress_slot4;
    friends_board.state = c.board_state;
    user_slot_get(0)->signin_state = c.signin;
    EXPECT_EQ(Info(c.index), c.expected);
  }
}

TEST_F(ModeTile, AProgressMaximumOfZeroDoesNotDivide) {
  // The ratio is infinite (or not a number for 0 of 0); the conversion saturates and the clamp
  // holds it to 0..100.
  progress_max.value = 0;
  for (auto [progress, shown] : {std::pair{200, "PROGRESS  100%"}, std::pair{0, "PROGRESS  0%"}}) {
    settings_for_user(0)->slot_progress[1] = progress;
    EXPECT_EQ(Info(1), (std::vector<std::string>{"LOCKED", shown, "HINT5"}));
  }
}

TEST_F(ModeTile, PanelAndTextColoursByState) {
  struct Case {
    const char* what;
    int32_t index;
    bool selected;
    std::vector<std::pair<int32_t, uint32_t>> panels;  // colour entry, flags
    int32_t text_entry;
  };
  // Fresh profile with mode 0 played: item 0 unlocked, item 1 locked and reachable, item 2 not.
  const Case cases[] = {
      {"unlocked", 0, false, {{0, 0}}, 2},
      {"unlocked and selected: the outline first", 0, true, {{1, PANEL_NO_FILL}, {1, 0}}, 2},
      {"locked and reachable", 1, false, {{10, 0}}, 11},
      {"locked and not reachable", 2, false, {{8, 0}}, 9},
      {"locked and selected: no outline", 1, true, {{1, 0}}, 11},
  };
  settings_for_user(0)->slot_progress[1] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Info(c.index, c.selected);
    ASSERT_EQ(recorder.panels.size(), c.panels.size());
    for (size_t i = 0; i < c.panels.size(); ++i) {
      EXPECT_FLOAT_EQ(recorder.panels[i].colour.x, Entry(c.panels[i].first).x);
      EXPECT_EQ(recorder.panels[i].flags, c.panels[i].second);
    }
    // The name: the text drawn in the picture column. The pulse is at rest (cos 0 = 1).
    const prismora::test::DrawnText* name = recorder.texts.empty() ? nullptr : &recorder.texts[0];
    ASSERT_NE(name, nullptr);
    const float s = c.selected ? (1.0f + 1.0f) * 0.5f + 1.1f : 1.0f;
    EXPECT_FLOAT_EQ(name->colour.x, Entry(c.text_entry).x * s);
    EXPECT_FLOAT_EQ(name->colour.w, 1.0f) << "alpha is not pulsed";
  }
}

TEST_F(ModeTile, TheSelectedTileNeverDimsBelowTheOthers) {
  settings_for_user(0)->unlocked_slots = 0x3F;
  Info(0, false);
  const float plain = recorder.texts.at(0).colour.x;
  for (int step = 0; step < 16; ++step) {
    menu_state.pulse = float(step) / 16.0f * 6.2832f - 3.1416f;
    Info(0, true);
    EXPECT_GT(recorder.texts.at(0).colour.x, plain * 1.05f) << "pulse " << menu_state.pulse;
  }
}

TEST_F(ModeTile, TheNameSitsInsideItsTileClearOfTheBorder) {
  // The name's glyph box, centred on its x and MT_GAP high below its y, inside the tile panel
  // with this much room on every side, in both columns and all rows, selected or not, for the
  // page's layout line and a shorter band.
  constexpr float kMargin = 4.0f;
  settings_for_user(0)->unlocked_slots = 0x3F;
  SetString(28, "CLASSIC");
  SetString(31, "LAST STAND");
  for (float layout_y : {kLayoutY, 290.0f}) {
    menu_state.layout_y = layout_y;
    for (int32_t i = 0; i < kModeItemCount; ++i) {
      for (bool selected : {false, true}) {
        SCOPED_TRACE(testing::Message() << "tile " << i << (selected ? " selected" : "")
                                        << " layout_y " << layout_y);
        Info(i, selected);
        const auto& panel = recorder.panels.back();
        const prismora::test::DrawnText& name = recorder.texts.at(0);
        const float half = std::min(title::text_measure(name.text.c_str()) * name.sx, 90.0f) / 2;
        EXPECT_GE(name.x - half, panel.x0 + kMargin);
        EXPECT_LE(name.x + half, panel.x1 - kMargin);
        EXPECT_GE(name.y, panel.y0 + kMargin);
        EXPECT_LE(name.y + name.sy, panel.y1 - kMargin) << "on or past the lower border";
      }
    }
  }
}

TEST_F(ModeTile, TilesFillTheBandInTwoColumnsOfThree) {
  settings_for_user(0)->unlocked_slots = 0x3F;
  for (int32_t i = 0; i < kModeItemCount; ++i) {
    recorder.Clear();
    mode_tile_draw(MenuItemRef{i, kModeItemIds[i]}, false, false);
    ASSERT_EQ(recorder.panels.size(), 1u);
    const auto& p = recorder.panels[0];
    const int32_t row = i % 3;
    EXPECT_FLOAT_EQ(p.x0, i <= 2 ? 20.0f : 325.0f);
    const float pitch = (kLayoutY - MT_TOP + 8.0f) / 3.0f;
    EXPECT_NEAR(p.y0, MT_TOP + float(row) * pitch, 1e-3f);
    EXPECT_NEAR(p.y1 - p.y0, pitch - 8.0f, 1e-3f);
    if (row == 2) {
      EXPECT_NEAR(p.y1, kLayoutY, 1e-3f) << "the last row ends at layout_y";
    }
  }
}

TEST_F(ModeTile, FriendsRowsWithPlaceholders) {
  friends_board.state = kFriendsBoardComplete;
  FriendsBoardTable& t = friends_board.tables[mode_to_board_index(title::kGameModeTimed)];
  const struct {
    const char* name;
    int64_t score;
    int32_t rank;
  } rows[] = {{"ANNA", 500, 1}, {"BORIS", 0, 0}, {"CARLA", 300, 3}};
  t.row_count = 3;
  t.own_row = 2;
  for (int32_t i = 0; i < 3; ++i) {
    FriendsBoardRow& r = t.rows[i];
    std::snprintf(r.name, sizeof r.name, "%s", rows[i].name);
    r.score = rows[i].score;
    r.rank = rows[i].rank;
  }
  const std::string s500 = number_to_text_grouped(500);
  const std::string s300 = number_to_text_grouped(300);
  EXPECT_EQ(Info(0), (std::vector<std::string>{"ANNA", s500, "BORIS", "---", "CARLA", s300, "-",
                                               "---", "-", "---", "-", "---"}));
  // Own row in colour 4; a friend without a score in the row colour (5 unselected, 6 selected);
  // others in colour 2.
  EXPECT_FLOAT_EQ(recorder.Find("CARLA")->colour.x, Entry(4).x);
  EXPECT_FLOAT_EQ(recorder.Find("BORIS")->colour.x, Entry(5).x);
  EXPECT_FLOAT_EQ(recorder.Find("ANNA")->colour.x, Entry(2).x);
  Info(0, true);
  EXPECT_FLOAT_EQ(recorder.Find("BORIS")->colour.x, Entry(6).x);

  // 20 rows from row 14: rows 14..19.
  t.row_count = 20;
  t.own_row = -1;
  t.first_row = 14;
  for (int32_t i = 0; i < 20; ++i) {
    std::snprintf(t.rows[i].name, sizeof t.rows[i].name, "F%d", i);
    t.rows[i].score = 1000 - i;
    t.rows[i].rank = i + 1;
  }
  std::vector<std::string> names;
  for (const std::string& text : Info(0)) {
    if (text[0] == 'F') names.push_back(text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"F14", "F15", "F16", "F17", "F18", "F19"}));
}

}  // namespace mode_tile_test
