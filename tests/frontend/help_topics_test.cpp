// The help topic list and the help page openers driven with built controls: the list's order and
// callbacks, where its cursor opens, which page each topic opens, the help pages' input and header
// hints, and the mode page opening the same page as the list for one mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/help_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/pages/menu_actions.h"
#include "frontend/pages/mode_page.h"
#include "frontend/pages/options_pages.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "online/online_task.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "render/text/text_box.h"

namespace help_topics_test {

using namespace title;

// Menu input is played into the real page code and the outcome is read from the global menu_state.
// The fixture puts menu_state, the session and the counters back to a known start before each
// test, and Input feeds one button press through menu_update. Tests either go through that path or
// call a select handler directly, then compare callbacks, item ids and the cursor. CountBack and
// CountItem take the place of page handlers, so a test can tell which one a press ran, and the cue
// observer keeps the menu's cues in order.
std::vector<int32_t> cues;
void RecordCue(CueId cue) { cues.push_back(cue_number(cue)); }
int back_calls = 0;
int item_calls = 0;
void CountBack(SessionInput*, MenuItemRef) { ++back_calls; }
void CountItem(SessionInput*, MenuItemRef) { ++item_calls; }

std::vector<int32_t> Items() {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < menu_item_count(); ++i) ids.push_back(menu_item_id_at(i));
  return ids;
}

class HelpTopics : public ::testing::Test {
 protected:
  void SetUp() override {
    menu_state = MenuState{};
    session.state = kSessionNone;
    game_state.game_mode = title::kGameModeTimed;
    cues.clear();
    back_calls = item_calls = 0;
    // The observer is global and writes into cues, so TearDown must take it off again or later
    // tests would keep adding to the list.
    menu_set_cue_observer(RecordCue);
  }
  void TearDown() override {
    menu_set_cue_observer(nullptr);
    session.state = kSessionNone;
  }
  static void Input(uint32_t bits) {
    // The same bits fill three neighbouring fields, so one call is a complete press. No empty
    // frame is needed in between: two Input(kInputDown) calls in a row move the cursor from 0 to
    // 2.
    SessionInput in{0, bits, bits, bits, 0, 0, 0, 0};
    menu_update(&in);
  }
};

TEST_F(HelpTopics, TheListHoldsTheSixModesInTheModePagesOrder) {
  for (bool in_game : {false, true}) {
    SCOPED_TRACE(in_game ? "in a game" : "outside a game");
    // Set before the list opens, because the backdrop expected below depends on whether a session
    // is running.
    session.state = in_game ? kSessionPaused : kSessionNone;
    menu_open_help_list(1);
    EXPECT_EQ(menu_current_page(), kHelpListPage);
    EXPECT_EQ(menu_state.title_string_id, 66);
    EXPECT_EQ(Items(), (std::vector<int32_t>{30, 33, 28, 32, 31, 29}));
    EXPECT_EQ(menu_back_handler(), &options_reopen);
    EXPECT_EQ(menu_state.draw_callback, in_game ? &ingame_backdrop_draw : &main_menu_draw);
    EXPECT_EQ(menu_state.header_callback, &menu_hint_header_back);
    EXPECT_EQ(menu_state.input_callback, nullptr);
    // Only the sign is checked, so the width itself may change without breaking this test.
    EXPECT_GT(menu_state.min_list_width, 0.0f);
    for (int32_t i = 0; i < menu_item_count(); ++i) {
      EXPECT_EQ(menu_state.items[i].select_handler, &help_topic_select);
      EXPECT_EQ(menu_state.items[i].enabled_predicate, &menu_predicate_true);
      EXPECT_TRUE(menu_item_enabled(i));
    }
  }
}

TEST_F(HelpTopics, InAGameTheListOpensOnTheModesTopic) {
  struct Case {
    const char* what;
    int32_t state;
    int32_t mode;
    uint8_t reset;
    int32_t left_on;  // where the cursor was left on the last visit
    int32_t cursor;
  };
  // The expected cursor is the index of the mode's item in {30, 33, 28, 32, 31, 29}: mode 4 has
  // item 32, at index 3. In each row left_on differs from the index a wrong choice would give, so
  // a cursor left over from the last visit cannot pass for a right one, and in the last row the
  // kept 5 cannot be mistaken for mode 4's own 3.
  const Case cases[] = {
      {"mode 0 in a game", kSessionPaused, 0, 1, 3, 0},
      {"mode 1 in a game", kSessionPaused, 1, 1, 0, 2},
      {"mode 2 in a game", kSessionPaused, 2, 1, 0, 5},
      {"mode 3 in a game", kSessionPaused, 3, 1, 0, 4},
      {"mode 4 in a game: item 32", kSessionPaused, 4, 1, 0, 3},
      {"mode 5 in a game", kSessionPaused, 5, 1, 0, 1},
      {"a two-player game has no topic", kSessionPaused, 6, 1, 4, 0},
      {"the other two-player game", kSessionPlaying, 7, 1, 4, 0},
      {"outside a game the first topic", kSessionNone, 4, 1, 4, 0},
      {"reopened without reset keeps the cursor", kSessionPaused, 4, 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first opening happens outside a game, so the mode plays no part in it and left_on alone
    // decides where the cursor stands.
    session.state = kSessionNone;
    menu_open_help_list(1);
    ASSERT_TRUE(menu_set_cursor(c.left_on));
    // Another page has to replace the list here, so that the call below is a real return to it and
    // the reset argument matters.
    menu_open({});
    session.state = c.state;
    game_state.game_mode = title::game_mode_from_number(c.mode);
    menu_open_help_list(c.reset);
    EXPECT_EQ(menu_get_cursor(), c.cursor);
  }
}

TEST_F(HelpTopics, EachTopicOpensItsModesHelpPage) {
  struct Case {
    int32_t item;
    MenuDrawCallback draw;
  };
  // Kind = the mode's per-user slot: item 28 is mode 1 (kind 0), 29 mode 2 (kind 5), 30 mode 0
  // (kind 1), 31 mode 3 (kind 3), 32 mode 4 (kind 2), 33 mode 5 (kind 4).
  const Case cases[] = {{28, help_draw_kind0}, {29, help_draw_kind5}, {30, help_draw_kind1},
                        {31, help_draw_kind3}, {32, help_draw_kind2}, {33, help_draw_kind4}};
  // The ref's first field is 0 for every topic, although only item 30 stands first in the list.
  // The page must therefore be chosen by item id, not by position.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    menu_open_help_list(1);
    SessionInput in{0, 0, 0, 0, 0, 0, 0, 0};
    help_topic_select(&in, MenuItemRef{0, c.item});
    // The help pages share page id 0, so the draw callback is what tells one kind from another.
    EXPECT_EQ(menu_current_page(), 0);
    EXPECT_EQ(menu_state.draw_callback, c.draw);
    EXPECT_EQ(menu_state.title_string_id, 0);
    EXPECT_EQ(menu_item_count(), 0);
    EXPECT_EQ(menu_back_handler(), &help_page_back);
    EXPECT_EQ(menu_state.input_callback, &help_page_input);
    EXPECT_EQ(menu_state.item_draw_callback, &menu_item_draw_none);
    EXPECT_EQ(menu_state.header_callback, &help_page_header);
  }
  // 27 and 34 lie just outside the valid ids 28 to 33. The list is reopened for each id, so
  // finding it still current shows that the handler left the menu alone.
  for (int32_t other : {0, 27, 34, -1}) {
    SCOPED_TRACE(other);
    menu_open_help_list(1);
    SessionInput in{0, 0, 0, 0, 0, 0, 0, 0};
    help_topic_select(&in, MenuItemRef{0, other});
    EXPECT_EQ(menu_current_page(), kHelpListPage) << "nothing opens";
  }
}

TEST_F(HelpTopics, BackFromAHelpPageReturnsToTheTopicThatWasLeft) {
  menu_open_help_list(1);
  // Two steps lead from item 30 over 33 to 28. Index 2 is used because a reopening with reset
  // outside a game would put the cursor on 0, which the check after the return would catch.
  Input(kInputDown);
  Input(kInputDown);
  ASSERT_EQ(menu_get_cursor(), 2);
  Input(kInputA);  // item 28
  ASSERT_EQ(menu_state.draw_callback, &help_draw_kind0);
  Input(kInputBack);
  EXPECT_EQ(menu_current_page(), kHelpListPage);
  EXPECT_EQ(menu_get_cursor(), 2);
  // One cue 22 for each step down, 24 for opening the topic and 23 for going back.
  EXPECT_EQ(cues, (std::vector<int32_t>{22, 22, 24, 23}));
}

TEST_F(HelpTopics, TheOpenerGivesOneStartItemOrNone) {
  menu_open_help_page(3, CountBack, 31, CountItem);
  EXPECT_EQ(menu_state.draw_callback, &help_draw_kind3);
  EXPECT_EQ(menu_back_handler(), &CountBack);
  ASSERT_EQ(Items(), (std::vector<int32_t>{31}));
  EXPECT_EQ(menu_state.items[0].select_handler, &CountItem);
  // The opener leaves the predicate null, unlike the topic list, whose items carry
  // menu_predicate_true.
  EXPECT_EQ(menu_state.items[0].enabled_predicate, nullptr);
  EXPECT_EQ(menu_state.items[0].adjustable, 0);
  EXPECT_EQ(menu_state.item_draw_callback, &menu_item_draw_none);
  EXPECT_EQ(menu_state.header_callback, &help_page_header);

  // The item id is still 31 here: the handler, not the id, decides whether an item is made.
  menu_open_help_page(3, CountBack, 31, nullptr);
  EXPECT_EQ(menu_item_count(), 0) << "no handler, no item";

  // No caller passes another kind: nothing opens.
  for (int32_t kind : {-1, 6, 100}) {
    SCOPED_TRACE(kind);
    menu_open_help_list(1);
    menu_open_help_page(kind, CountBack, 31, CountItem);
    EXPECT_EQ(menu_current_page(), kHelpListPage);
  }
}

TEST_F(HelpTopics, HelpPageInputByItemsAndButton) {
  struct Case {
    const char* what;
    bool with_item;
    uint32_t button;
    int back;
    int item;
    std::vector<int32_t> cues;
  };
  // Start leaves an item-less page through the same back handler as A, X and B, but with cue 24
  // instead of 23. Once there is an item, A and Start run it, X is dead and only B still leaves.
  const Case cases[] = {
      {"no item: A leaves", false, kInputA, 1, 0, {23}},
      {"no item: X leaves", false, kInputX, 1, 0, {23}},
      {"no item: Start leaves", false, kInputStart, 1, 0, {24}},
      {"no item: B leaves", false, kInputBack, 1, 0, {23}},
      {"start item: A starts", true, kInputA, 0, 1, {24}},
      {"start item: Start starts", true, kInputStart, 0, 1, {24}},
      {"start item: X does nothing", true, kInputX, 0, 0, {}},
      {"start item: B leaves", true, kInputBack, 1, 0, {23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    back_calls = item_calls = 0;
    cues.clear();
    // Item id 30 is passed in both cases; the null handler alone makes the page item-less.
    menu_open_help_page(1, CountBack, 30, c.with_item ? CountItem : nullptr);
    Input(c.button);
    EXPECT_EQ(back_calls, c.back);
    EXPECT_EQ(item_calls, c.item);
    EXPECT_EQ(cues, c.cues);
  }
  // Without a back handler A and X on an item-less page do nothing, silently.
  cues.clear();
  menu_open_help_page(1, nullptr, 0, nullptr);
  Input(kInputA);
  Input(kInputX);
  EXPECT_TRUE(cues.empty());
  EXPECT_EQ(menu_state.draw_callback, &help_draw_kind1);
}

// The header's segments as (text, colour entry) pairs.
std::vector<std::pair<std::string, const Vec4*>> Header() {
  TextBox box;
  text_box_init(&box);
  help_page_header(&box);
  std::vector<std::pair<std::string, const Vec4*>> out;
  for (int32_t i = 0; i < box.lines_used; ++i) {
    const Vec4& c = box.lines[i].colour;
    // Stays null when a segment's colour matches neither entry, so an unexpected colour fails the
    // comparison instead of passing as one of the two.
    const Vec4* entry = nullptr;
    // Colours are matched by value and turned back into the address of their entry. This works
    // only while the two entries differ: with equal values the later one, kColourHighlight, would
    // win for every segment.
    for (int32_t k : {kColourText, kColourHighlight}) {
      const Vec4& e = *frontend_colour(k);
      if (c.x == e.x && c.y == e.y && c.z == e.z && c.w == e.w) entry = &e;
    }
    out.emplace_back(box.lines[i].text, entry);
  }
  return out;
}

TEST_F(HelpTopics, TheHeaderHintsFollowTheItemCount) {
  // Two clearly different colours, so that Header can tell the entries apart.
  frontend_colour_block.entries[kColourText] = {0.1f, 0.2f, 0.3f, 1.0f};
  frontend_colour_block.entries[kColourHighlight] = {0.9f, 0.8f, 0.7f, 1.0f};
  const Vec4* text = frontend_colour(kColourText);
  const Vec4* glyph = frontend_colour(kColourHighlight);
  const std::string start = strings_get(52), back = strings_get(46);

  menu_open_help_page(2, CountBack, 32, CountItem);
  const std::vector<std::pair<std::string, const Vec4*>> with_item = {
      {HELP_HINT_SELECT_GLYPH, glyph}, {start, text}, {HELP_HINT_BACK_GLYPH, glyph}, {back, text}};
  EXPECT_EQ(Header(), with_item);

  menu_open_help_page(2, CountBack, 0, nullptr);
  const std::vector<std::pair<std::string, const Vec4*>> without = {
      {HELP_HINT_LEAVE_GLYPH, glyph}, {back, text}};
  EXPECT_EQ(Header(), without);
  // The fixture does not reset the colour block, so the test's colours must be cleared here before
  // another test uses it.
  frontend_state_init(&frontend_colour_block);
}

TEST_F(HelpTopics, TheModePageOpensTheListsPageForTheSameMode) {
  // A fresh profile: mode 0 (item 30) is unlocked and new, so choosing it shows its help page
  // with the one item that starts the game; X shows the same page without items.
  settings_reset(0);
  session_set_current_user(0);
  user_slot_get(0)->signin_state = 1;
  menu_open_mode_page(0);
  SessionInput in{0, kInputA, kInputA, kInputA, 0, 0, 0, 0};
  mode_item_select(&in, MenuItemRef{0, 30});
  EXPECT_EQ(menu_state.draw_callback, &help_draw_kind1);
  EXPECT_EQ(Items(), (std::vector<int32_t>{30}));
  EXPECT_EQ(menu_state.items[0].select_handler, &mode_item_start);
  EXPECT_EQ(menu_back_handler(), &mode_page_return);

  // Two routes to a kind are compared: the topic handler's own choice and help_kind_of_item. For
  // item 30 both must end at help_draw_kind1. If a topic opened nothing, the list's main_menu_draw
  // would remain and the comparison would fail.
  for (int32_t item : kModeItemIds) {
    SCOPED_TRACE(item);
    menu_open_help_list(1);
    help_topic_select(&in, MenuItemRef{0, item});
    // Copied now, because the next opening overwrites menu_state.draw_callback.
    const MenuDrawCallback from_list = menu_state.draw_callback;
    menu_open_help_page(help_kind_of_item(item), mode_page_return, 0, nullptr);
    EXPECT_EQ(menu_state.draw_callback, from_list);
  }
  // The fixture does not touch the current user, so the test clears the one it set.
  session_clear_current_user();
}

}  // namespace help_topics_test
