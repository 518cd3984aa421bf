// The in-game scoreboard drawn against fixture games: the status block by mode, the timers and
// their warning colour, the comparison value against the friends' board, the award lines, the
// versus rows with their leader marks, and the drawing helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/game_flow_pages.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/hud_helpers.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/stage_map_draw.h"
#include "flow/script_commands.h"
#include "flow/scripted_mode.h"
#include "flow/stage_map.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "objects/sides.h"
#include "online/friends_board.h"
#include "online/mode_slots.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/files.h"
#include "flow/flow_constants.h"
#include "tests/frontend/frontend_draw_test.h"
#include "tests/render/text_layout_support.h"
#include "tests/support/draw_recorder.h"

namespace ingame_hud_test {

using namespace title;
using prismora::test::DrawRecorder;

// Gives colour entry k a red of k / 32 and leaves the other channels the same in each entry, so
// the red of a drawn text tells which entry it came from: entry 2 has red 0.0625, entry 12 has
// 0.375.
Vec4 Entry(int32_t k) { return {float(k) / 32.0f, 0.5f, 1.0f, 1.0f}; }

// Each test starts from a one-side lives game in play, with scores, boards and settings cleared. A
// test then writes the globals it needs, calls Draw and reads the recorder. The state is global,
// so whatever SetUp does not reset must be put back by the test that changed it, as the stage map
// and the hold timer are further down.
class IngameHud : public prismora::test::frontend::FrontendDrawTest {
 protected:
  void SetUp() override {
    FrontendDrawTest::SetUp();
    // The whole palette is replaced, so expected colours can be written as Entry(2) and do not
    // depend on the game's real colours.
    for (int32_t k = 0; k < kFrontendColourCount; ++k) frontend_colour_block.entries[k] = Entry(k);
    session.owner_pad = 0;
    settings_reset(0);
    UserSlot& user = *user_slot_get(0);
    // Sign-in state 1 is what the comparison cases call not online: unless a test raises it to 2,
    // the scoreboard compares with the local best and not with the friends' board.
    user.signin_state = 1;
    std::snprintf(user.name, sizeof user.name, "OWNER");
    user.awarded_achievements = 0;
    friends_board = FriendsBoard{};
    for (HighScoreTable& t : game_state.high_scores) t = HighScoreTable{};
    for (HighScoreTable& t : game_state.coop_high_scores) t = HighScoreTable{};
    for (SideRecord& s : game_state.sides) s = SideRecord{};
    for (PlayerSlot& s : game_state.slots) s = PlayerSlot{};
    game_state.side_count = 1;
    game_state.game_mode = title::kGameModeLives;
    game_state.end_condition = 0;
    game_state.default_lives = 3;
    game_state.time_limit = 0;
    game_state.game_clock = 0;
    game_state.stage_time_limit = 0;
    game_state.stage_clock = 0;
    game_state.multiplayer = 0;
    game_state.mode_flags = 0;
    game_state.edge_wave_count = 0;
    edge_marker_count = 0;
    edge_marker_threshold = 25;
    session.state = kSessionPlaying;
    // The labels are planted by slot id, so expected texts hold whatever language is loaded. The
    // plain and the "DONE" or "AGAIN" wordings sit in separate slots, which lets the drawn text
    // tell which of the two the page picked.
    for (auto [id, text] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {122, "SCORE"}, {123, "BEST"}, {163, "ZONES"}, {164, "ZONES DONE"},
             {165, "ROUNDS"}, {166, "ROUNDS DONE"}, {167, "SHARDS"}, {168, "GATES"},
             {169, "GATES AGAIN"}}) {
      std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s", text);
    }
  }
  void TearDown() override {
    // Tests leave the session playing, paused or over; it goes back to none before the base class
    // tears down.
    session.state = kSessionNone;
    FrontendDrawTest::TearDown();
  }
  // Draws one frame and answers its texts in drawing order. Tests depend on that order: the status
  // block is whatever comes before "SCORE", and the comparison label and value are the last two
  // texts. Clearing first keeps the previous case's texts out.
  std::vector<std::string> Draw() {
    recorder.Clear();
    ingame_page_draw();
    std::vector<std::string> out;
    for (const auto& t : recorder.texts) out.push_back(t.text);
    return out;
  }
  // Searches the frame of the last Draw and does not draw by itself. The whole text must match, so
  // a caption inside a longer text does not count.
  bool Drew(const std::string& text) {
    for (const auto& t : recorder.texts) {
      if (t.text == text) return true;
    }
    return false;
  }
  // Icons are character codes, so a row of two lives is Glyphs(12, 2). The count is cast to size_t
  // and must not be negative.
  static std::string Glyphs(char g, int n) { return std::string(size_t(n), g); }
  DrawRecorder recorder;
};

// Compares the ordered list of texts before the score label, so a missing, extra or moved line
// fails as well as a wrong one. In the wave case 20 - 4.5 gives "15.50" with hundredths. In the
// timed case 180 - 60.5 = 119.5 seconds shows as "2:00", so the half second left counts as a whole
// one.
TEST_F(IngameHud, TheStatusBlockByMode) {
  struct Case {
    const char* what;
    // lives_setting goes to the game's default_lives, not to the side's own count: with it at 0
    // the side still has 2 lives and 5 bombs, yet neither row is drawn.
    int32_t mode, end, lives_setting;
    float limit, clock, stage_limit, stage_clock;
    std::vector<std::string> status;  // the texts before the score label
  };
  // Three different values, so each expected text can come from one field only: 2 lives give two
  // glyphs, 5 bombs the \002 glyph with a 5, and the multiplier gives "x7".
  game_state.sides[0].lives = 2;
  game_state.sides[0].bombs = 5;
  game_state.sides[0].multiplier = 7;
  const Case cases[] = {
      {"wave script: wave timer, lives, bombs, counter", 2, 0, 3, 0, 0, 20, 4.5f,
       {"15.50", Glyphs(12, 2), std::string("\002") + "5", "x7"}},
      {"time limit: timer, counter, bombs; no lives", 0, 2, 3, 180, 60.5f, 0, 0,
       {"2:00", "x7", std::string("\002") + "5"}},
      {"no lives: the counter alone", 1, 0, 0, 0, 0, 0, 0, {"x7"}},
      {"lives: lives row, bombs row, counter", 1, 0, 3, 0, 0, 0, 0,
       {Glyphs(12, 2), std::string("\002") + "5", "x7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_state.game_mode = title::game_mode_from_number(c.mode);
    game_state.end_condition = c.end;
    game_state.default_lives = c.lives_setting;
    game_state.time_limit = c.limit;
    game_state.game_clock = c.clock;
    game_state.stage_time_limit = c.stage_limit;
    game_state.stage_clock = c.stage_clock;
    std::vector<std::string> texts = Draw();
    std::vector<std::string> status;
    for (const std::string& t : texts) {
      // The score label closes the status block. If the page stopped drawing it, the score and
      // best texts would end up in the list and fail the comparison.
      if (t == "SCORE") break;
      status.push_back(t);
    }
    EXPECT_EQ(status, c.status);
  }
}

// The normal timer colour is entry 2 as it stands, the warning is entry 1 with all four channels
// multiplied by HUD_FACTOR. The edge lies between 120 - 110 = 10 seconds left, still normal, and
// 120 - 111 = 9, which warns. Past the limit the remainder is held at zero and does not go
// negative.
TEST_F(IngameHud, TimersAndTheirWarningColour) {
  const Vec4 warning{Entry(1).x * HUD_FACTOR, Entry(1).y * HUD_FACTOR, Entry(1).z * HUD_FACTOR,
                     Entry(1).w * HUD_FACTOR};
  struct Case {
    const char* what;
    int32_t sides, mode, end;
    float limit, clock, stage_limit, stage_clock;
    std::string text;
    bool warning;
  };
  // The versus rows show that only the display is capped, not the clock: a limit of 300 reads
  // "4:00" at the start, and after 61 seconds the true remainder of 239 is below the cap and reads
  // "3:59".
  const Case cases[] = {
      {"10 seconds left: normal", 1, 0, 2, 120, 110, 0, 0, "0:10", false},
      {"9 seconds left: warning", 1, 0, 2, 120, 111, 0, 0, "0:09", true},
      {"past the limit: 0:00 in the warning colour", 1, 0, 2, 120, 500, 0, 0, "0:00", true},
      {"versus shows at most four minutes", 2, 6, 2, 300, 0, 0, 0, "4:00", false},
      {"versus after 61 seconds", 2, 6, 2, 300, 61, 0, 0, "3:59", false},
      {"versus never warns", 2, 6, 2, 300, 295, 0, 0, "0:05", false},
      {"wave time beyond the allowance: 0.00, warning", 1, 2, 0, 0, 0, 30, 45, "0.00", true},
      {"wave with 12.25 left: normal", 1, 2, 0, 0, 0, 30, 17.75f, "12.25", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_state.side_count = c.sides;
    game_state.game_mode = title::game_mode_from_number(c.mode);
    game_state.end_condition = c.end;
    // Both pairs, game clock and stage clock, are written in each case, so a timer from the case
    // before cannot show up in this one.
    game_state.time_limit = c.limit;
    game_state.game_clock = c.clock;
    game_state.stage_time_limit = c.stage_limit;
    game_state.stage_clock = c.stage_clock;
    Draw();
    const auto* timer = recorder.Find(c.text);
    // The timer is looked up by its expected text, so a wrong time shows here as a null. The
    // assertion then leaves the whole test, because there is no colour to compare.
    ASSERT_NE(timer, nullptr);
    const Vec4 expected = c.warning ? warning : Entry(2);
    // Red separates entry 1 from entry 2. Alpha is compared as well because the warning scales it,
    // while the normal colour keeps it at 1.
    EXPECT_FLOAT_EQ(timer->colour.x, expected.x);
    EXPECT_FLOAT_EQ(timer->colour.w, expected.w);
  }
}

// With sign-in 2 and choice 0 the page names the nearest friend whose score is not yet passed. At
// 450, row 3 with 300 is behind and row 2 with 500 is the next ahead, so "F2" and 500 are shown. A
// tie counts as not passed. When nobody is ahead it falls back to the local best of 600, or to the
// score itself once that is higher.
TEST_F(IngameHud, TheComparisonValue) {
  struct Case {
    const char* what;
    int32_t signin;
    int32_t choice;
    // The owner's place on the board, -1 when absent. Only rows above it can be ahead: with
    // own_row 2 and a score of 10 the answer is row 1 with 700, although rows 3 to 5 also have
    // more than 10. With -1 all six rows count, which gives row 5 with 77.
    int32_t own_row;
    int64_t score;
    std::string label;
    int64_t value;
  };
  const Case cases[] = {
      {"not online: the best, or the score when higher", 1, 0, 5, 450, "BEST", 600},
      {"not online, above the best", 1, 0, 5, 700, "BEST", 700},
      {"450: the nearest friend still ahead (row 2)", 2, 0, 5, 450, "F2", 500},
      {"650: row 1", 2, 0, 5, 650, "F1", 700},
      {"950: every friend passed, the best (the score) instead", 2, 0, 5, 950, "BEST", 950},
      {"900 ties the top friend, not yet passed", 2, 0, 5, 900, "F0", 900},
      {"not on the board: the nearest friend ahead", 2, 0, -1, 10, "F5", 77},
      {"not on the board, all passed: the best", 2, 0, -1, 1000, "BEST", 1000},
      {"own row 2: rows below it are never ahead", 2, 0, 2, 10, "F1", 700},
      {"own row 0 (the board's leader): the best", 2, 0, 0, 10, "BEST", 600},
      {"choice 1: the own board score under the best's label", 2, 1, 5, 20, "BEST", 77},
      {"choice 1, the own board score passed: the score", 2, 1, 5, 950, "BEST", 950},
  };
  game_state.game_mode = title::kGameModeLives;
  // The local best of this mode sits at index 1, while the friends' table is found through
  // mode_to_board_index; the two indices must not be swapped for each other.
  game_state.high_scores[1].entries[kHighScoreBest].score = 600;
  friends_board.state = kFriendsBoardComplete;
  FriendsBoardTable& t = friends_board.tables[mode_to_board_index(title::kGameModeLives)];
  t.row_count = 6;
  // Equal to the score of row 5, so the cases that place the owner in row 5 have a consistent
  // board. The label then tells the two uses of 77 apart: "F5" for the row, "BEST" for the own
  // board score.
  t.own_score = 77;
  // Highest first, so the nearest friend ahead is the largest row index whose score has not been
  // passed.
  const int64_t scores[] = {900, 700, 500, 300, 100, 77};
  for (int32_t i = 0; i < 6; ++i) {
    std::snprintf(t.rows[i].name, sizeof t.rows[i].name, "F%d", i);
    t.rows[i].score = scores[i];
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    user_slot_get(0)->signin_state = c.signin;
    settings_for_user(0)->choice = c.choice;
    t.own_row = c.own_row;
    game_state.sides[0].score = uint64_t(c.score);
    const std::vector<std::string> texts = Draw();
    // The sizes are unsigned: with fewer than two texts, size() - 2 would wrap to a huge index.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], c.label);
    // The expected text goes through the formatter itself, so this checks which value was chosen
    // and not how digits are grouped.
    EXPECT_EQ(texts.back(), number_to_text_grouped(c.value));
  }
}

// Each mode has its own counter and its own point where the line appears: mode 5 shows nothing at
// 9 captures and "10 / 30" at 10. Mode 4 shows a share of the threshold held to 100: 30 of 25
// would be 120% and reads "100%". Once the first award is held the goal doubles, so the same 30
// markers are 30 / 50 = 60%.
TEST_F(IngameHud, AwardLines) {
  struct Case {
    const char* what;
    int32_t mode;
    int32_t captures;
    uint8_t fired;
    int32_t edge_waves;
    int32_t markers, threshold;
    // Bits for the owner's awarded_achievements; 0x400 is the one that moves mode 4 on to its
    // second line.
    uint32_t held;
    bool blocked;
    std::string line;  // empty: no line
  };
  const Case cases[] = {
      {"mode 5, 9 captures: none", 5, 9, 0, 0, 0, 25, 0, false, ""},
      {"mode 5, 10 captures", 5, 10, 0, 0, 0, 25, 0, false, "ZONES  10 / 30"},
      {"mode 5, 31 captures", 5, 31, 0, 0, 0, 25, 0, false, "ZONES DONE  31"},
      {"mode 5, a shot hides the line", 5, 31, 1, 0, 0, 25, 0, false, ""},
      {"paused: no line", 5, 31, 0, 0, 0, 25, 0, true, ""},
      {"mode 3, 4 rounds", 3, 0, 0, 4, 0, 25, 0, false, "ROUNDS  4 / 8"},
      {"mode 3, 9 rounds", 3, 0, 0, 9, 0, 25, 0, false, "ROUNDS DONE  9"},
      {"mode 4, 30 markers of 25", 4, 0, 0, 0, 30, 25, 0, false, "GATES  100%"},
      {"mode 4, 20 markers: none", 4, 0, 0, 0, 20, 25, 0, false, ""},
      {"mode 4, first award held: against twice the threshold", 4, 0, 0, 0, 30, 25, 0x400, false,
       "GATES AGAIN  60%"},
      {"mode 4, a zero threshold does not divide", 4, 0, 0, 0, 30, 0, 0, false, "GATES  100%"},
      {"mode 1: never a line", 1, 31, 0, 9, 30, 25, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_state.game_mode = title::game_mode_from_number(c.mode);
    game_state.sides[0].zones_captured = c.captures;
    game_state.sides[0].weapon_used = c.fired;
    game_state.edge_wave_count = c.edge_waves;
    edge_marker_count = c.markers;
    // The zero case covers the division by the threshold: with 30 markers the page must still
    // answer 100%.
    edge_marker_threshold = c.threshold;
    user_slot_get(0)->awarded_achievements = c.held;
    session.state = c.blocked ? kSessionPaused : kSessionPlaying;
    Draw();
    std::string line;
    for (const auto& t : recorder.texts) {
      // An award line is recognised by its double space, which the planted labels and the plain
      // numbers lack, and by standing at the height of the last text drawn. If the page's wording
      // lost the double space, each case would read as having no line. back() is reached only
      // inside the loop, so there is at least one text.
      if (t.y == recorder.texts.back().y && t.text.find("  ") != std::string::npos) line = t.text;
    }
    EXPECT_EQ(line, c.line);
  }
}

// The fade is the remaining timer held to 1: 0.5 halves the colour, 3.0 draws it in full, and 0
// draws no line at all. The award count of 90 is above the goal, so the text must stop at 75.
TEST_F(IngameHud, TheModeZeroLineFadesWithItsTimer) {
  game_state.game_mode = title::kGameModeTimed;
  game_state.slots[0].award_count = 90;
  // A fade of -1 marks the case where no line is expected; it is never multiplied into a colour.
  // All the pairs must have the same type for the braced list to compile, hence the f suffixes.
  for (auto [timer, fade] : {std::pair{0.5f, 0.5f}, std::pair{3.0f, 1.0f}, std::pair{0.0f, -1.0f}}) {
    game_state.slots[0].count_display_timer = timer;
    Draw();
    const auto* line = recorder.Find("SHARDS  75 / 75");
    if (fade < 0) {
      EXPECT_EQ(line, nullptr) << "a run-out timer hides the line";
      continue;
    }
    ASSERT_NE(line, nullptr) << "the counter is held to 75";
    EXPECT_FLOAT_EQ(line->colour.x, Entry(2).x * fade);
    EXPECT_FLOAT_EQ(line->colour.w, Entry(2).w) << "alpha is not faded";
  }
}

// Raises the scores step by step and reads the marks after each frame. A mark goes to each side
// that holds the top score, grey when the place is shared and in the side's own colour when it is
// held alone.
TEST_F(IngameHud, VersusRowsAndLeaderMarks) {
  game_state.side_count = 3;
  game_state.game_mode = title::kGameModePairShared;
  for (int32_t i = 0; i < 3; ++i) {
    // A side refers to its ships by index into game_state.slots, and its colour comes from the tag
    // of those slots, so both halves of the link must be filled in.
    game_state.sides[i].member_count = 1;
    game_state.sides[i].member_slots[0] = i;
    game_state.slots[i].player_number = i;
    game_state.slots[i].player_tag = i + 1;  // each pad its own team
  }
  const std::string leader = F_LEADER;
  // Reads the marks of the last frame in drawing order, so it must be called after Draw. Grey
  // marks have TIE_GREY in both channels, which a comparison of red and green is enough to show.
  const auto marks = [&]() {
    std::vector<std::pair<float, float>> out;  // the mark's red and green
    for (const auto& t : recorder.texts) {
      if (t.text == leader) out.push_back({t.colour.x, t.colour.y});
    }
    return out;
  };
  // All equal (also 0 at the start): every side the grey mark.
  Draw();
  // Parentheses build three equal elements here; the check for the lone leader uses braces to list
  // a single one.
  EXPECT_EQ(marks(), (std::vector<std::pair<float, float>>(3, {TIE_GREY, TIE_GREY})));
  // One leader alone: only it, in its colour.
  game_state.sides[1].score = 50;
  Draw();
  Vec4 c1;
  // Side 1 holds slot 1, whose tag is 2, so its colour is that of player 2.
  player_colour_get(&c1, 2);
  EXPECT_EQ(marks(), (std::vector<std::pair<float, float>>{{c1.x, c1.y}}));
  // Two tied above the third: both grey, the third none.
  game_state.sides[2].score = 50;
  Draw();
  EXPECT_EQ(marks(), (std::vector<std::pair<float, float>>(2, {TIE_GREY, TIE_GREY})));
  // Each row carries its mark glyph: player slot look_index + 12.
  EXPECT_TRUE(Drew(std::string(1, char(12))));
  EXPECT_TRUE(Drew(std::string(1, char(14))));
}

TEST_F(IngameHud, ASidesRowHasTheColourOfItsShipsTeam) {
  // Pads 1 and 3 play as the first team: the row of their side is in the first player colour,
  // the one their ships' look and the join page's team panel use, not in pad 1's own.
  game_state.side_count = 2;
  game_state.game_mode = title::kGameModePairShared;
  game_state.sides[0].member_count = 2;
  game_state.sides[0].member_slots[0] = 0;
  game_state.sides[0].member_slots[1] = 1;
  game_state.sides[1].member_count = 1;
  game_state.sides[1].member_slots[0] = 2;
  // Indexed by slot: slots 0 and 1 make up side 0, slot 2 is side 1. Pad and slot numbers differ,
  // so a colour looked up by either instead of the tag would not match.
  const int32_t pads[3] = {1, 3, 0};
  const int32_t tags[3] = {1, 1, 2};
  for (int32_t s = 0; s < 3; ++s) {
    game_state.slots[s].player_number = pads[s];
    game_state.slots[s].player_tag = tags[s];
  }
  for (int32_t side = 0; side < 2; ++side) {
    Vec4 got, want;
    side_colour_get(&got, game_state.sides[side]);
    // The side number plus one equals the tag given above: side 0 has tag 1, side 1 has tag 2.
    player_colour_get(&want, side + 1);
    EXPECT_EQ(got.x, want.x) << "side " << side;
    EXPECT_EQ(got.y, want.y) << "side " << side;
  }
}

// Numbers 1 to 4 map to entries 12 to 15, dimmed by HUD_FACTOR with alpha left alone. The numbers
// tried outside that range must give plain entry 2 and not read a neighbouring palette entry.
TEST_F(IngameHud, PlayerColours) {
  for (int32_t n : {-1, 0, 5, 9}) {
    Vec4 c;
    player_colour_get(&c, n);
    EXPECT_EQ(c.x, Entry(2).x) << n;
    EXPECT_EQ(c.y, Entry(2).y) << n;
  }
  for (int32_t n = 1; n <= 4; ++n) {
    Vec4 c;
    player_colour_get(&c, n);
    EXPECT_FLOAT_EQ(c.x, Entry(11 + n).x * HUD_FACTOR) << n;
    EXPECT_FLOAT_EQ(c.w, Entry(11 + n).w) << "alpha unscaled";
  }
  // A side without members has no slot to take a tag from, and gets the same neutral entry 2.
  SideRecord empty{};
  Vec4 c;
  side_colour_get(&c, empty);
  EXPECT_EQ(c.x, Entry(2).x);
}

// Up to three items are drawn as repeated glyphs; four become one glyph and a number. Alignment 1
// puts the number before the glyph, 0 and 2 put it after.
TEST_F(IngameHud, IconCounts) {
  struct Case {
    int32_t count;
    // Nonzero asks for the number form even when the glyphs would fit: a count of 2 becomes one
    // glyph and "2".
    uint8_t numeric;
    int32_t alignment;
    std::string text;
  };
  const Case cases[] = {
      {0, 0, 0, ""},
      {-2, 0, 0, ""},  // never every glyph
      {3, 0, 0, Glyphs(12, 3)},
      {4, 0, 0, std::string(1, char(12)) + "4"},
      {4, 0, 1, "4" + std::string(1, char(12))},
      {2, 1, 2, std::string(1, char(12)) + "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    recorder.Clear();
    hud_draw_icon_count(100, 50, 0, 1, c.alignment, c.count, 12, c.numeric);
    // A count of zero or less still records one text, an empty one, so the size is 1 in each case
    // and the index below is valid.
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.texts[0].text, c.text);
    EXPECT_FLOAT_EQ(recorder.texts[0].sx, HUD_SCALE) << "flash 0: the base scale";
    EXPECT_FLOAT_EQ(recorder.texts[0].y, 50);
  }
  recorder.Clear();
  hud_draw_icon_count(100, 50, 1, 1, 0, 1, 12, 0);
  EXPECT_LT(recorder.texts[0].y, 50) << "a flash lifts the row";
  EXPECT_GT(recorder.texts[0].sx, HUD_SCALE) << "and grows it";
}

// A side is in play when the game is time-limited, when it has lives left, or when one of its
// ships is in play. The steps turn on one condition at a time and clear it again, so each true
// answer has a single cause.
TEST_F(IngameHud, SidesInPlay) {
  SideRecord side{};
  side.member_count = 1;
  side.member_slots[0] = 0;
  game_state.slots[0].in_play = 0;
  EXPECT_FALSE(side_is_in_play(side));
  game_state.end_condition = 2;
  EXPECT_TRUE(side_is_in_play(side)) << "a time-limited game keeps every side";
  game_state.end_condition = 0;
  side.lives = 1;
  EXPECT_TRUE(side_is_in_play(side));
  side.lives = 0;
  game_state.slots[0].in_play = 1;
  EXPECT_TRUE(side_is_in_play(side));
  // Slot 0 is still in play at this point and an empty record's member_slots[0] also reads 0, so
  // the false answer shows that member_count is respected.
  SideRecord none{};
  EXPECT_FALSE(side_is_in_play(none));
}

// Every text of the scoreboard, in each of the five languages as the shipped string file gives
// them, lies in the band the scene view keeps free above the arena, or beside the arena's walls:
// no label, number or award line is drawn over the walls or the play. Boxes are measured from the
// text's anchor as wide as the text either way (the anchor may be its start, middle or end).
TEST_F(IngameHud, EveryLanguagesTextsStayOutsideTheWalls) {
  // The arena's outer wall rectangle on the 640 x 360 layout: the scene keeps the band
  // [0, band) for the scoreboard, and shrinks the view of 1280 x 720 world units below it; the
  // walls reach kWallReach units past the 1000 x 660 arena, and the camera never lets their top
  // edge rise above the band (at rest it lies lower).
  const float band = kHudBandShare * 360.0f;
  const float shrink = 1.0f - kSceneTopShare - kSceneBottomShare;
  // Half the arena's 1000 units plus the wall's reach, shrunk with the scene, then halved because
  // 1280 world units cover 640 layout units.
  const float half_w = shrink * (500.0f + kWallReach) / 2.0f;
  const float wall_x0 = 320.0f - half_w, wall_x1 = 320.0f + half_w;
  // This test measures the real strings, not the labels SetUp plants. The root and the language
  // are global and are cleared again at the end.
  zev::kernel::SetGameDataRoot(std::string(PRISMORA_BIN_DIR) + "/game");
  struct Mode {
    const char* what;
    int32_t mode, end, lives_setting, sides;
  };
  const Mode modes[] = {{"wave script", 2, 0, 3, 1},   {"time limit", 0, 2, 3, 1},
                        {"no lives", 5, 0, 0, 1},      {"lives", 3, 0, 3, 1},
                        {"gates", 4, 0, 3, 1},         {"versus of four", 6, 2, 3, 4}};
  // One known word per language shows that the right strings were loaded before anything is
  // measured. The Spanish literal is split because a hex escape takes in all the hex digits that
  // follow, and the "c" of "cord" is one.
  const std::pair<const char*, const char*> languages[] = {{"en", "Best"},
                                                             {"de", "Bestwert"},
                                                             {"fr", "Record"},
                                                             {"es", "R\xe9" "cord"},
                                                             {"it", "Record"}};
  for (const auto& [language, best] : languages) {
    cvars::language = language;
    strings_choose_language_and_load();
    ASSERT_STREQ(strings_get(StringId::kBest), best) << language << ": the shipped string file";
    for (const Mode& m : modes) {
      SCOPED_TRACE(testing::Message() << language << ", " << m.what);
      game_state.game_mode = title::game_mode_from_number(m.mode);
      game_state.end_condition = m.end;
      game_state.default_lives = m.lives_setting;
      game_state.time_limit = 180;
      game_state.stage_time_limit = 20;
      game_state.side_count = m.sides;
      game_state.multiplayer = m.sides > 1 ? 1 : 0;
      // Values that bring up the award lines: 6 waves for mode 3, 30 markers against the threshold
      // of 25 for mode 4, a running timer for mode 0, and 12 captures below for mode 5. Without
      // them those lines would go unmeasured.
      game_state.edge_wave_count = 6;
      edge_marker_count = 30;
      game_state.slots[0].count_display_timer = 2.0f;
      for (int32_t i = 0; i < m.sides; ++i) {
        SideRecord& side = game_state.sides[i];
        side.member_count = 1;
        side.member_slots[0] = i;
        side.score = 987654321;
        side.multiplier = 10;
        side.lives = 9;
        side.bombs = 9;
        side.zones_captured = 12;
        game_state.slots[i].player_number = i;
        game_state.slots[i].player_tag = i + 1;
      }
      // Higher and one digit longer than the score, so in the one-side modes it is the best that
      // is shown, not the score repeated.
      game_state.high_scores[m.mode].entries[kHighScoreBest].score = 1234567890;
      Draw();
      ASSERT_GE(recorder.texts.size(), 3u);
      for (const auto& t : recorder.texts) {
        const float w = text_measure(t.text.c_str()) * t.sx;
        const bool above = t.y >= 0.0f && t.y + t.sy <= band;
        // The anchor's meaning is not recorded, so the full width is taken on both sides of x; a
        // text that passes is clear of the walls whichever end it is anchored at.
        const bool beside = t.x + w <= wall_x0 || t.x - w >= wall_x1;
        EXPECT_TRUE(above || beside) << "'" << t.text << "' at " << t.x << ", " << t.y << " ("
                                     << w << " x " << t.sy << ")";
      }
    }
  }
  cvars::language.clear();
  zev::kernel::SetGameDataRoot({});
}

TEST_F(IngameHud, TheStageMapLeavesTheScoreboardClear) {
  // The scripted mode's scoreboard with its widest figures, then the stage map over it at rest
  // (every panel settled, no zoom) with each corner's stage highlighted: no panel (a dark fill
  // with glowing edges) may reach a text's box, nor run off the screen.
  constexpr float kGlow = 3.0f;  // the edge lines' glow around a panel
  game_state.game_mode = kGameModeStages;
  game_state.stage_time_limit = 20;
  SideRecord& side = game_state.sides[0];
  side.member_count = 1;
  side.score = 987654321;
  side.multiplier = 10;
  side.lives = 9;
  side.bombs = 9;
  game_state.high_scores[game_mode_number(kGameModeStages)].entries[kHighScoreBest].score = 1234567890;
  Draw();
  // A copy, because the recorder is cleared before each drawing of the map.
  const std::vector<prismora::test::DrawnText> hud = recorder.texts;
  ASSERT_GE(hud.size(), 3u);
  // The mode state, the script cursor and the map are globals that SetUp does not reset, so they
  // are copied here and written back at the end.
  const int32_t saved_state = mode_state;
  const ScriptCursor saved_cursor = script_cursor();
  const StageMap saved_map = stage_map;
  for (StageCell& cell : stage_map.cells) {
    for (SpringTrack* t : {&cell.slide, &cell.sway_x, &cell.sway_y}) *t = {0.0f, 0.0f, 0.0f, 0.0f};
  }
  stage_map.zoom = 0.0f;
  for (const int32_t state : {kStageIntro, kRunDone}) {
    // The first and last cells of the first and last rows in a grid of 20 cells, five to a row.
    for (const int32_t stage : {0, 4, 15, 19}) {
      SCOPED_TRACE(testing::Message() << "state " << state << ", stage " << stage);
      mode_state = state;
      script_cursor().stage = stage;
      recorder.Clear();
      stage_map_draw();
      ASSERT_GE(recorder.panels.size(), 20u);
      for (const prismora::test::DrawnPanel& p : recorder.panels) {
        EXPECT_GE(p.x0 - kGlow, 0.0f);
        EXPECT_LE(p.x1 + kGlow, 640.0f);
        EXPECT_LE(p.y1 + kGlow, 360.0f) << "a panel runs off the bottom";
        for (const prismora::test::DrawnText& t : hud) {
          const float w = text_measure(t.text.c_str()) * t.sx;
          // Two boxes are apart when one lies wholly below, above, right or left of the other. The
          // panel is first grown by its glow, and the text is again taken as its full width either
          // way from x.
          const bool apart = p.y0 - kGlow >= t.y + t.sy || p.y1 + kGlow <= t.y ||
                             p.x0 - kGlow >= t.x + w || p.x1 + kGlow <= t.x - w;
          EXPECT_TRUE(apart) << "panel " << p.x0 << ", " << p.y0 << " to " << p.x1 << ", "
                             << p.y1 << " covers '" << t.text << "' at " << t.x << ", " << t.y;
        }
      }
    }
  }
  mode_state = saved_state;
  script_cursor() = saved_cursor;
  stage_map = saved_map;
}

// The game-over caption stands over the arena from the frame the game ends (the hold starts)
// until the results, and never during play.
TEST_F(IngameHud, TheGameOverCaptionShowsWhileTheLastPictureHolds) {
  // Slot 3 is not among the labels SetUp plants, so the caption needs its text here for Drew to
  // find it.
  std::snprintf(string_slots.slots[3].text, kStringSlotSize, "%s", "GAME OVER");
  struct Case {
    const char* what;
    int32_t sides, state;
    // While the state is still playing, a positive hold is what brings up the caption; in the
    // game-over state it shows with the hold at 0 too.
    float hold;
    bool caption;
  };
  const Case cases[] = {{"playing", 1, kSessionPlaying, 0.0f, false},
                        {"the hold, one side", 1, kSessionPlaying, 2.5f, true},
                        {"the hold, four sides", 4, kSessionPlaying, 0.1f, true},
                        {"the results step", 1, kSessionGameOver, 0.0f, true},
                        {"paused in play", 1, kSessionPaused, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_state.side_count = c.sides;
    session.state = c.state;
    session.hold_timer = c.hold;
    Draw();
    EXPECT_EQ(Drew("GAME OVER"), c.caption);
  }
  // SetUp does not reset the hold timer, and a positive value would put the caption into later
  // tests.
  session.hold_timer = 0.0f;
}

}  // namespace ingame_hud_test
