// The score page after a game, drawn against fixture records: which view a game leads to, the
// recent list with its one highlighted row and placeholders, the friends' list window, colours
// and message, the bands' advances, the versus tables' order, placings and control marks, and
// the page's opening and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/cues/cue_record.h"
#include "frontend/game_flow_pages.h"
#include "frontend/frontend_render.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/score_page.h"
#include "frontend/pages/score_panels.h"
#include "frontend/popup_dialog.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "online/friends_board.h"
#include "frontend/pages/leaderboard_pages.h"
#include "online/user_slots.h"
#include "tests/frontend/frontend_draw_test.h"
#include "tests/support/draw_recorder.h"

namespace score_page_test {

using namespace title;
using prismora::test::DrawRecorder;
using prismora::test::DrawnText;

// Gives palette entry k a colour that carries its own index in x, so a recorded text's colour
// tells which entry drew it. The division is by a power of two and therefore exact: entry 4
// becomes 0.125.
Vec4 Entry(int32_t k) { return {float(k) / 32.0f, 0.5f, 1.0f, 1.0f}; }
// Turns a colour from Entry back into its index. Adding a half before the cast rounds to the
// nearest: 0.125 * 32 + 0.5 is 4.5, which is cut to 4.
int32_t EntryOf(const Vec4& c) { return int32_t(c.x * 32.0f + 0.5f); }

// Palette indices the rows are expected to use, compared with what EntryOf returns. They must stay
// below kFrontendColourCount, since SetUp marks only that many entries.
constexpr int32_t kColourText = 2;
constexpr int32_t kColourHighlight = 4;
constexpr int32_t kColourDim = 5;

class ScorePage : public prismora::test::frontend::FrontendDrawTest {
 protected:
  // Starts from empty records, a signed-in but not online user and a single-player timed game. A
  // test may call it again between cases to drop the state an earlier case built up.
  void SetUp() override {
    FrontendDrawTest::SetUp();
    // Overwrites the real palette with the index colours; without this Column could not name the
    // entry behind a text.
    for (int32_t k = 0; k < kFrontendColourCount; ++k) frontend_colour_block.entries[k] = Entry(k);
    for (HighScoreTable& t : game_state.high_scores) t = HighScoreTable{};
    for (HighScoreTable& t : game_state.coop_high_scores) t = HighScoreTable{};
    for (SideRecord& s : game_state.sides) s = SideRecord{};
    for (PlayerSlot& s : game_state.slots) s = PlayerSlot{};
    for (JoinSlot& j : join_slots) j = JoinSlot{};
    friends_board = FriendsBoard{};
    // Offline is the state without a usable board; tests that want rows switch it to complete
    // through Friends.
    friends_board.state = kFriendsBoardOffline;
    game_state.controller_count = 0;
    game_state.multiplayer = 0;
    game_state.side_count = 1;
    // Friends picks its table from this mode, so a test that changes the mode must do so before it
    // fills the board.
    game_state.game_mode = title::kGameModeTimed;
    score_page_top_row = 0;
    session.current_user = 0;
    session.owner_pad = 0;
    // 1 is signed in but not online, which makes an empty friends' list ask for a sign-in; 2 is
    // online.
    user_slot_get(0)->signin_state = 1;
    menu_state.layout_y = 298.0f;
    // Gives the page's string ids distinct known texts, so that a caption can be looked up by what
    // it says.
    for (auto [id, text] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {100, "RESULTS"}, {101, "LAST"}, {102, "RECENT"}, {103, "FRIENDS"}, {104, "BEST"},
             {105, "TEAMS"}, {106, "PLAYERS"}, {107, "NAME"}, {108, "SCORE"}, {109, "LAST GAME"},
             {110, "TOTAL"}, {139, "NO FRIENDS YET"}, {140, "SIGN IN"}}) {
      std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s", text);
    }
  }
  // Puts back the game kind, the pads and the board, which later tests could otherwise inherit.
  // The score tables, sides and slots are left as they are and are cleared by the next SetUp of
  // this fixture.
  void TearDown() override {
    game_state.multiplayer = 0;
    game_state.side_count = 1;
    for (JoinSlot& j : join_slots) j = JoinSlot{};
    friends_board = FriendsBoard{};
    FrontendDrawTest::TearDown();
  }
  // Draws the page once and returns its texts in drawing order. The recorder keeps that draw until
  // the next one, so Column and recorder.Find afterwards read the same frame.
  std::vector<std::string> Draw() {
    recorder.Clear();
    score_page_draw();
    std::vector<std::string> out;
    for (const DrawnText& t : recorder.texts) out.push_back(t.text);
    return out;
  }
  // The texts drawn in a column (x in [x0, x1)) below the captions, with their colour entries.
  std::vector<std::pair<std::string, int32_t>> Column(float x0, float x1, float below) const {
    std::vector<std::pair<std::string, int32_t>> out;
    for (const DrawnText& t : recorder.texts) {
      // Position alone is not enough: the scale test keeps out texts of another size that happen
      // to start in the same column. The left edge is included and the right one is not, so
      // neighbouring columns can share a bound.
      if (t.x >= x0 && t.x < x1 && t.y > below && t.sx == SC_TEXT_SCALE) {
        out.push_back({t.text, EntryOf(t.colour)});
      }
    }
    return out;
  }
  // Fills one record; a name too long for the entry's array is cut and still terminated.
  static void SetEntry(HighScoreEntry& e, int64_t score, int32_t tag, const char* name) {
    e.score = score;
    e.tag = tag;
    std::snprintf(e.name, sizeof e.name, "%s", name);
  }
  // Completes the board of the current mode with rows in falling score order. With 3 rows, F0 has
  // 3000 points and rank 1, F1 2000 and rank 2, F2 1000 and rank 3. Pass -1 as own_row when the
  // user is not among them.
  static void Friends(int32_t rows, int32_t own_row) {
    friends_board.state = kFriendsBoardComplete;
    FriendsBoardTable& t = friends_board.tables[mode_to_board_index(game_state.game_mode)];
    t.row_count = rows;
    t.own_row = own_row;
    for (int32_t j = 0; j < rows; ++j) {
      // Clears the row first, so nothing from a longer or edited board of an earlier case shows
      // through.
      t.rows[j] = FriendsBoardRow{};
      t.rows[j].score = 1000 * (rows - j);
      t.rows[j].rank = j + 1;
      std::snprintf(t.rows[j].name, sizeof t.rows[j].name, "F%d", j);
    }
  }
  static constexpr float kRecentNames = 40.0f;    // the recent list's name column starts here
  static constexpr float kFriendsNames = 330.0f;  // and the friends' names here
  static constexpr float kListTop = 100.0f;       // every list row lies below this
  DrawRecorder recorder;
};

// The side count matters only in a multiplayer game, and the standings need at least two sides.
// Each case checks a caption that must appear and one that belongs to another view and must not.
TEST_F(ScorePage, TheGameChoosesTheView) {
  struct Case {
    const char* what;
    uint8_t multiplayer;
    int32_t sides;
    const char* shows;
    const char* not_shown;
  };
  const Case cases[] = {
      {"single player: the friends' caption", 0, 1, "FRIENDS", "TEAMS"},
      {"single player with stray sides is still single", 0, 3, "FRIENDS", "TEAMS"},
      {"co-op with one side: records, no friends", 1, 1, "RECENT", "FRIENDS"},
      {"co-op with no side", 1, 0, "RECENT", "TEAMS"},
      {"versus: the standings", 1, 2, "TEAMS", "RECENT"},
  };
  for (const Case& c : cases) {
    game_state.multiplayer = c.multiplayer;
    game_state.side_count = c.sides;
    const std::vector<std::string> texts = Draw();
    EXPECT_EQ(texts.front(), "RESULTS") << c.what;
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.shows), texts.end()) << c.what;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), c.not_shown), texts.end()) << c.what;
  }
}

TEST_F(ScorePage, EmptyTablesShowPlaceholdersAndZeroValues) {
  Draw();
  // The range from 40 to 320 takes in both the names and the scores of the recent list but stops
  // short of the friends' names at 330, hence two texts for each of the eight rows.
  const auto recent = Column(kRecentNames, 320.0f, kListTop);
  ASSERT_EQ(recent.size(), 16u) << "a name and a score placeholder on each of the eight rows";
  for (const auto& [text, colour] : recent) {
    EXPECT_EQ(text, SC_PLACEHOLDER);
    EXPECT_EQ(colour, kColourDim);
  }
  EXPECT_NE(recorder.Find(number_to_text_grouped(0)), nullptr) << "the value bars show 0";
}

// Entry 0 of a table is the last game and entries 2 and 3 are the first two recent rows. A
// highlight needs the first row to agree with entry 0 in both name and score, and the score must
// not be 0.
TEST_F(ScorePage, OnlyTheFirstRecentRowIsHighlightedAndOnlyWhenItIsTheLastGame) {
  struct Case {
    const char* what;
    int64_t last_score;
    const char* last_name;
    std::vector<int32_t> colours;  // of the first two rows' names
  };
  const Case cases[] = {
      {"the last game is the newest recent entry", 500, "ANNA", {kColourHighlight, kColourText}},
      {"another name", 500, "BORIS", {kColourText, kColourText}},
      {"a last game of 0 is in no list", 0, "ANNA", {kColourText, kColourText}},
  };
  for (const Case& c : cases) {
    HighScoreTable& t = game_state.high_scores[0];
    SetEntry(t.entries[0], c.last_score, 1, c.last_name);
    SetEntry(t.entries[2], 500, 1, "ANNA");
    // The second row repeats the last game in each case. It must stay in the plain colour even
    // then, which shows that the match is tried on the first row alone.
    SetEntry(t.entries[3], c.last_score, 1, c.last_name);  // the same record one row down
    Draw();
    // The upper bound of 200 leaves the scores out, so the first two results are the names of the
    // first two rows.
    const auto recent = Column(kRecentNames, 200.0f, kListTop);
    ASSERT_GE(recent.size(), 2u) << c.what;
    EXPECT_EQ((std::vector<int32_t>{recent[0].second, recent[1].second}), c.colours) << c.what;
  }
}

// The first row shown is the scroll position held between 0 and rows - 8. For 20 rows the highest
// start is 12, so position 15 shows F12 to F19 and position -4 starts at F0.
TEST_F(ScorePage, TheFriendsWindowFollowsTheScrollPositionWithinTheRows) {
  struct Case {
    int32_t rows, scroll;
    std::string first;
    size_t shown;
  };
  const Case cases[] = {
      {6, 3, "F0", 6},     // eight rows or fewer: from the top whatever the position
      {20, 5, "F5", 8},
      {20, 15, "F12", 8},  // above rows - 8: the last eight
      {20, -4, "F0", 8},
      {0, 0, "", 0},       // a complete board without rows: an empty list, no message
  };
  for (const Case& c : cases) {
    Friends(c.rows, -1);
    // Written directly, without the input code's own limits, so the draw itself has to cope with a
    // position outside the list.
    score_page_top_row = c.scroll;
    Draw();
    std::vector<std::string> names;
    for (const auto& [text, colour] : Column(kFriendsNames, 340.0f, kListTop)) names.push_back(text);
    EXPECT_EQ(names.size(), c.shown) << c.rows << " rows from " << c.scroll;
    if (!names.empty()) {
      EXPECT_EQ(names.front(), c.first) << c.rows << " rows from " << c.scroll;
    }
    EXPECT_EQ(recorder.Find("NO FRIENDS YET"), nullptr);
  }
}

// The own row's highlight wins over the dim colour of a row without a rank. Whether a score or a
// placeholder is printed hangs on the score, not on the rank.
TEST_F(ScorePage, FriendsRowColoursAndScores) {
  Friends(3, 1);
  FriendsBoardTable& t = friends_board.tables[mode_to_board_index(title::kGameModeTimed)];
  t.rows[1].score = 0;  // the user's own row, not yet on the board
  t.rows[1].rank = 0;
  t.rows[2].rank = 0;   // a friend without an entry, with a score
  Draw();
  const auto names = Column(kFriendsNames, 340.0f, kListTop);
  const auto scores = Column(400.0f, 600.0f, kListTop);
  ASSERT_EQ(names.size(), 3u);
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_EQ(names[0].second, kColourText);
  EXPECT_EQ(names[1].second, kColourHighlight) << "the own row, even with a score of 0";
  EXPECT_EQ(scores[1].first, SC_PLACEHOLDER);
  EXPECT_EQ(names[2].second, kColourDim) << "no rank";
  EXPECT_EQ(scores[2].first, number_to_text_grouped(1000)) << "but a score to show";
}

// SetUp left the boards without rows, so each case reaches the message. The sign-in state picks
// the wording; a running read and a mode that has no board both give the same text to an online
// user.
TEST_F(ScorePage, WithoutRowsTheMessageSaysWhy) {
  struct Case {
    const char* what;
    int32_t mode, signin, board_state;
    const char* message;
  };
  const Case cases[] = {
      {"not signed in online", 0, 1, kFriendsBoardOffline, "SIGN IN"},
      {"online, the read still running", 0, 2, kFriendsBoardReading, "NO FRIENDS YET"},
      {"a mode without a board", 6, 2, kFriendsBoardComplete, "NO FRIENDS YET"},
  };
  for (const Case& c : cases) {
    // The cases carry mode numbers, so they go through the conversion the game uses; 6 is the one
    // without a friends' board.
    game_state.game_mode = title::game_mode_from_number(c.mode);
    user_slot_get(0)->signin_state = c.signin;
    friends_board.state = c.board_state;
    Draw();
    EXPECT_NE(recorder.Find(c.message), nullptr) << c.what;
  }
}

// The bands are called directly, with no page around them. Each returns the distance to the next
// band: a bar of height 30 gives 30 + SC_GAP, whatever value it shows, a negative one included.
TEST_F(ScorePage, BandsAdvanceByTheirHeightAndGap) {
  recorder.Clear();
  EXPECT_EQ(score_draw_heading(10, "H"), SC_HEAD_ADVANCE);
  EXPECT_EQ(score_draw_captions(10, "L", "R"), SC_HEAD_ADVANCE);
  EXPECT_EQ(score_draw_value_bar(10, 30, 0), 30 + SC_GAP);
  EXPECT_EQ(score_draw_value_bar_b(10, 20, -5), 20 + SC_GAP);
  EXPECT_EQ(score_draw_split_box(10, 40), 40 + SC_GAP);
  // The terms stand in the order of the calls above: heading, captions, the two value bars, split
  // box. A band that gains or loses a panel changes its own term.
  EXPECT_EQ(recorder.panels.size(), 3u + 5u + 3u + 3u + 4u);
  recorder.Clear();
  EXPECT_EQ(score_draw_box(10, 0), SC_GAP) << "a flat box still advances by the gap";
  ASSERT_EQ(recorder.panels.size(), 3u);
  for (const auto& p : recorder.panels) EXPECT_EQ(p.y0, p.y1);
  // The first panel's left edge and the last one's right edge show that the box spans the full
  // panel width, which also relies on the panels being drawn from left to right.
  EXPECT_EQ(recorder.panels.front().x0, UI_K0);
  EXPECT_EQ(recorder.panels.back().x1, STD_PANEL_RIGHT_X);
}

// The wait for a game's saves draws the score page under its own title ("SAVING", flagged, with
// spinners) and no hint band; the score page that follows has the band and no title. Drawn by the
// menu draw both ways, every text of the page stands where it stood (the best result's heading
// moved 20 units when the wait ended), and the wait's title is crossed by none of the page's
// lines (the page's panel ended through it).
TEST_F(ScorePage, TheSavesWaitAndTheScorePageShareOneLayout) {
  std::snprintf(string_slots.slots[StringId::kSavingWait].text, kStringSlotSize, "%s", "SAVING");
  // Gives the page a real record besides the placeholders, so the comparison covers a drawn value
  // too. The table has to be the one of the current mode.
  SetEntry(game_state.high_scores[title::game_mode_number(game_state.game_mode)].entries[1], 4200, 3, "ME");
  // The dialog state is shared by the whole program, so a copy is kept to undo the backdrop set
  // below.
  const DialogState saved = popup_dialog;
  menu_open({.draw = dialog_draw, .input = dialog_input});
  menu_set_title_flag(1);
  menu_set_title(StringId::kSavingWait);
  // Makes the score page the backdrop of the wait's dialog, so a single menu_draw yields both the
  // title and the page.
  popup_dialog.backdrop_draw = score_page_draw;
  recorder.Clear();
  menu_draw();
  // The texts and panels are copied because the recorder is cleared before the second draw; the
  // iterator found later also points into this copy.
  const std::vector<DrawnText> waiting = recorder.texts;
  const std::vector<prismora::test::DrawnPanel> wait_panels = recorder.panels;
  // The wait must be undone before the page is opened, or its backdrop would still be set while
  // the page is recorded.
  popup_dialog = saved;
  menu_open_leaderboards();
  recorder.Clear();
  menu_draw();
  const std::vector<DrawnText> page = recorder.texts;

  // Returns the end of the given list when the text is absent, so a result may only be compared
  // with the end of that same list.
  auto find = [](const std::vector<DrawnText>& texts, const std::string& text) {
    return std::find_if(texts.begin(), texts.end(),
                        [&](const DrawnText& t) { return t.text == text; });
  };
  const auto title = find(waiting, "SAVING");
  ASSERT_NE(title, waiting.end());
  ASSERT_NE(find(waiting, "BEST"), waiting.end());
  ASSERT_NE(find(page, "BEST"), page.end());
  // The page's own texts, in drawing order; the hint band and the user's name under it are the
  // menu's.
  auto page_texts = [](const std::vector<DrawnText>& texts) {
    std::vector<DrawnText> out;
    for (const DrawnText& t : texts) {
      if (!t.text.empty() && t.text != "SAVING" && t.y < MENU_HEADER_BASE_Y) out.push_back(t);
    }
    return out;
  };
  const std::vector<DrawnText> before = page_texts(waiting), after = page_texts(page);
  // Fatal on purpose: the loop below pairs the two lists by index and would read past the shorter
  // one.
  ASSERT_EQ(before.size(), after.size());
  EXPECT_GE(after.size(), 20u) << "the page's headings, values and rows";
  // Drawing order is compared along with the places, so a text that is drawn earlier or later
  // fails here even if it stands where it did.
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(before[i].text, after[i].text);
    EXPECT_EQ(before[i].x, after[i].x) << after[i].text;
    EXPECT_EQ(before[i].y, after[i].y) << after[i].text << " moved when the wait ended";
  }
  // The result lists the panel lines that cross the title's height; it has to be empty. The panels
  // are those of the wait, since the page has no title.
  EXPECT_EQ(prismora::test::PanelLinesThrough(wait_panels, *title, 1.5f), std::vector<float>{})
      << "lines through the wait's title at " << title->y << ".." << title->y + title->sy;
}

// Both ways back lead to the same function, so one direct call covers them. The page has no menu
// items, hence the null and the item index of -1.
TEST_F(ScorePage, BackLeadsToTheModeSelection) {
  menu_open_leaderboards();
  EXPECT_EQ(menu_state.draw_callback, score_page_draw);
  EXPECT_EQ(menu_state.back_handler, score_page_back);
  EXPECT_EQ(menu_state.alt_back_handler, score_page_back);
  EXPECT_EQ(menu_item_count(), 0);
  score_page_back(nullptr, MenuItemRef{-1, 0});
  EXPECT_EQ(menu_current_page(), 3);
}

// The versus tables: pads 0..3 each steer slot p on the side given, with the points given.
class VersusTables : public ScorePage {
 protected:
  // Builds a versus game from one side and one total per pad; both lists must be equally long.
  // Sides {0, 1, 1} give side 0 pad 0, side 1 pads 1 and 2, and a side count of 2. Pads are
  // appended to their sides, so a second call needs a SetUp before it or the sides would hold them
  // twice.
  void Players(std::vector<int32_t> sides, std::vector<int32_t> totals) {
    game_state.multiplayer = 1;
    game_state.side_count = 0;
    game_state.controller_count = int32_t(sides.size());
    for (int32_t p = 0; p < int32_t(sides.size()); ++p) {
      game_state.controller_table[p] = {p, p};
      game_state.slots[p].controller_a = p;
      game_state.slots[p].controller_b = p;
      game_state.slots[p].player_number = p;
      SideRecord& s = game_state.sides[sides[p]];
      s.controllers[s.controller_count++] = p;
      // The count follows from the highest side used, so a side left out below it still counts,
      // only without pads.
      game_state.side_count = std::max(game_state.side_count, sides[p] + 1);
      join_slots[p].joined = 1;
      join_slots[p].points_total = totals[p];
      std::snprintf(user_slot_get(p)->name, sizeof user_slot_get(p)->name, "P%d", p);
    }
  }
  // The rows of table 1 (sides) or 2 (players): placing and name of each. Each table starts
  // with its placing column's heading.
  std::vector<std::string> Rows(int table) {
    // Sorts the recorded texts by position: a placing has x between 50 and 80, a name between 100
    // and 120. The placing is remembered until the next one, so it must be drawn before its names,
    // and several names on one side share it.
    Draw();
    std::vector<std::string> rows;
    // Zero until the first placing heading, so texts drawn above the first table belong to
    // neither.
    int current = 0;
    std::string place;
    for (const DrawnText& t : recorder.texts) {
      if (t.text == SC_RANK_HEADING) ++current;
      if (current != table) continue;
      if (t.x > 50 && t.x < 80 && t.text != SC_RANK_HEADING) place = t.text;
      if (t.x > 100 && t.x < 120) rows.push_back(place + " " + t.text);
    }
    return rows;
  }
};

// A placing is one more than the number of joined players with a higher total. Totals 30, 10, 30
// put P0 and P2 at 1 and P1 at 3, with no second place; equal totals keep the pads' order.
TEST_F(VersusTables, PlayersByTotalWithSharedPlacings) {
  struct Case {
    const char* what;
    std::vector<int32_t> totals;
    std::vector<uint8_t> joined;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"30, 30, 10", {30, 10, 30}, {1, 1, 1}, {"1 P0", "1 P2", "3 P1"}},
      {"a leading 0 is shared by every 0", {0, 0, 0}, {1, 1, 1}, {"1 P0", "1 P1", "1 P2"}},
      {"pads not joined are never drawn", {5, 90, 3}, {1, 0, 1}, {"1 P0", "2 P2"}},
  };
  for (const Case& c : cases) {
    // Empties the sides that the previous case filled; Players only appends to them.
    SetUp();
    Players({0, 1, 1}, c.totals);
    // Has to follow Players, which marks each of its pads as joined.
    for (size_t p = 0; p < c.joined.size(); ++p) join_slots[p].joined = c.joined[p];
    EXPECT_EQ(Rows(2), c.rows) << c.what;
  }
}

// Pad 3's 20 points lie between 50 and 10, so P1 is third although no row is drawn for the second
// place. Placings count the joined pads, rows need a control entry.
TEST_F(VersusTables, AJoinedPadWithoutAControlStillTakesItsPlace) {
  Players({0, 1}, {50, 10});
  join_slots[3].joined = 1;  // joined, but steers nothing
  join_slots[3].points_total = 20;
  EXPECT_EQ(Rows(2), (std::vector<std::string>{"1 P0", "3 P1"}));
}

// The score sets the order of the sides, but the placing printed is the pad's stored last_place
// plus one. That is why P0 still reads 3 when only two sides are left.
TEST_F(VersusTables, SidesByScoreTheLowerIndexFirstOnATie) {
  Players({0, 1, 2}, {0, 0, 0});
  game_state.sides[0].score = 100;
  game_state.sides[1].score = 300;
  game_state.sides[2].score = 300;
  join_slots[0].last_place = 2;
  join_slots[1].last_place = 0;
  join_slots[2].last_place = 0;
  EXPECT_EQ(Rows(1), (std::vector<std::string>{"1 P1", "1 P2", "3 P0"}));
  game_state.side_count = 2;
  EXPECT_EQ(Rows(1), (std::vector<std::string>{"1 P1", "3 P0"})) << "only the game's sides";
}

// An entry that matches just one half gets that half's mark, 24 for the first and 23 for the
// second. The case of one pad on both halves must be told apart first: entry 2 on halves 2 and 2
// also matches the first half, yet gives 13.
TEST_F(VersusTables, ControlMarks) {
  struct Case {
    const char* what;
    int32_t first, second, entry;
    int32_t mark;
  };
  // Slot 1 (mark index 1).
  const Case cases[] = {
      {"one pad steers both halves", 2, 2, 2, 13},
      {"the entry is the first half", 2, 3, 2, 24},
      {"the entry is the second half", 2, 3, 3, 23},
      {"the entry is neither", 2, 3, 0, 13},
  };
  game_state.slots[1].player_number = 1;
  for (const Case& c : cases) {
    game_state.slots[1].controller_a = c.first;
    game_state.slots[1].controller_b = c.second;
    EXPECT_EQ(score_control_mark(c.entry, 1), c.mark) << c.what;
  }
  // With a count of 0 the lookup must fail whatever the table still holds.
  game_state.controller_count = 0;
  EXPECT_EQ(score_find_control_entry(0), -1) << "no entries";
  game_state.controller_count = 2;
  // Both entries name pad 3, so the result shows that the search runs upwards and stops at the
  // first match.
  game_state.controller_table[0] = {3, 0};
  game_state.controller_table[1] = {3, 1};
  EXPECT_EQ(score_find_control_entry(3), 0) << "the first entry of the pad";
}

// Opening and scrolling, with a board of `rows` rows and the user's own row.
class ScoreScroll : public ScorePage {
 protected:
  // Feeds one frame of input to the page. A positive stick scrolls down the list, and the button
  // bits go into two neighbouring fields so that a press is seen in both.
  void Input(float stick, uint32_t pressed = 0) {
    SessionInput in{-1, 0, pressed, pressed, stick, 0, 0, 0};
    local_board_input(&in);
  }
};

// Opening places the own row four rows below the top and then holds the start between 0 and rows -
// 8. Row 20 of 30 gives 16; row 29 would give 25 and is held at 22; row 2 gives 0.
TEST_F(ScoreScroll, OpensWithTheOwnRowInView) {
  struct Case {
    int32_t rows, own, top;
  };
  const Case cases[] = {{30, 20, 16}, {30, 2, 0}, {30, 29, 22}, {30, -1, 0}, {5, 4, 0}};
  for (const Case& c : cases) {
    Friends(c.rows, c.own);
    // A leftover position that none of the cases expects, so a pass proves that opening sets it.
    score_page_top_row = 9;
    menu_open_leaderboards();
    EXPECT_EQ(score_page_top_row, c.top) << c.rows << " rows, own " << c.own;
  }
  friends_board.state = kFriendsBoardOffline;
  friends_board.tables[mode_to_board_index(title::kGameModeTimed)].row_count = 0;
  menu_open_leaderboards();
  EXPECT_EQ(score_page_top_row, 0) << "no rows";
  EXPECT_EQ(session_get_current_user(), session_get_owner());
}

// Twelve rows with eight in view leave four steps. Twenty frames of full stick are more than
// enough to reach the end, so the surplus frames test the clamp.
TEST_F(ScoreScroll, OneRowAFrameAtMostWithACueOnlyForAMove) {
  Friends(12, -1);
  menu_open_leaderboards();
  // Comes after opening, so that only cues from scrolling are counted.
  audio_cues_clear();
  for (int f = 0; f < 20; ++f) Input(1.0f);
  EXPECT_EQ(score_page_top_row, 4) << "held far down: never past the last eight";
  EXPECT_EQ(audio_cue_count(title::kCueMenuMove), 4) << "one cue a row moved";
  Input(1.0f);
  EXPECT_EQ(audio_cue_count(title::kCueMenuMove), 4) << "no cue at the clamp";
  for (int f = 0; f < 5; ++f) Input(0.0f);  // the leftover fraction is dropped at rest
  Input(0.0f, kInputLeftShoulder);
  EXPECT_EQ(score_page_top_row, 3) << "a shoulder press moves a whole row";
  EXPECT_EQ(audio_cue_count(title::kCueMenuMove), 5);

  Friends(5, -1);
  score_page_top_row = 0;
  // Stick and shoulder push down together; with fewer rows than the window holds, neither may move
  // the list.
  for (int f = 0; f < 10; ++f) Input(1.0f, kInputRightShoulder);
  EXPECT_EQ(score_page_top_row, 0) << "five rows never scroll";
}

}  // namespace score_page_test
