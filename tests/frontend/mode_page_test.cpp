// The game-mode page driven with built controls: which modes can be chosen on a profile, the grid
// moves, the cursor pulled to a new mode, starting a game, X and Y, the friends' list scroll and
// the unlock commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/join_page.h"
#include "frontend/pages/mode_page.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "online/friends_board.h"
#include "online/leaderboard_view.h"
#include "online/mode_slots.h"
#include "online/online_task.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "render/text/text_box.h"

namespace mode_page_test {

using namespace title;

std::vector<int32_t> mode_cues;
void RecordModeCue(CueId cue) { mode_cues.push_back(cue_number(cue)); }

class ModePage : public ::testing::Test {
 protected:
  // The tests start from a reset settings record for user 0, signed in with state 1, which the
  // page treats as not online; tests that need the online behaviour set 2. The session fields are
  // cleared so that a started game can be recognised by its callback and state.
  void SetUp() override {
    menu_state = MenuState{};
    session.state = kSessionNone;
    session.owner_pad = -1;
    session.setup_callback = nullptr;
    settings_reset(0);
    session_set_current_user(0);
    user_slot_get(0)->signin_state = 1;
    friends_board = FriendsBoard{};
    friends_scroll = 0;
    friends_scroll_hold = 0;
    game_state.multiplayer = 0;
    game_state.return_to_join = 0;
    mode_cues.clear();
    menu_set_cue_observer(RecordModeCue);
    // The unlock commands queue a settings write and the leaderboard page its first read; the
    // queues are never pumped here.
    task_queue_b.list.next = task_queue_b.list.previous = &task_queue_b.list;
    // An empty queue is a ring whose head points to itself in both directions.
    task_queue_a.list.next = task_queue_a.list.previous = &task_queue_a.list;
    leaderboard_view = LeaderboardView{};
  }
  void TearDown() override {
    menu_set_cue_observer(nullptr);
    task_queue_teardown(&task_queue_b);
    task_queue_teardown(&task_queue_a);
  }

  // raw reaches only the fourth field. Press(0, kInputRight) thus describes a direction that is
  // held on the pad but missing from the other three fields.
  static SessionInput Press(uint32_t bits, uint32_t raw = 0) {
    return SessionInput{0, bits, bits, bits | raw, 0, 0, 0, 0};
  }
  static void Input(uint32_t bits, uint32_t raw = 0) {
    SessionInput in = Press(bits, raw);
    menu_update(&in);
  }
  // Every mode unlocked and played, so none is new.
  static void UnlockAll() { mode_unlock_command(1); }
  static bool Contains(int32_t cue) {
    for (int32_t c : mode_cues) {
      if (c == cue) return true;
    }
    return false;
  }
};

TEST_F(ModePage, OnAFreshProfileOnlyTheFirstModeCanBeChosen) {
  menu_open_mode_page(1);
  ASSERT_EQ(menu_current_page(), kModePage);
  EXPECT_EQ(menu_get_cursor(), 0);
  for (int32_t i = 0; i < kModeItemCount; ++i) {
    EXPECT_EQ(menu_item_enabled(i), i == 0) << "item " << i;
  }
  // All four directions are tried because the default navigation would play cue 22 even when every
  // other item is disabled. The grid has to refuse the move silently.
  for (uint32_t bits : {kInputDown, kInputRight, kInputUp, kInputLeft}) {
    Input(bits);
    EXPECT_EQ(menu_get_cursor(), 0);
  }
  EXPECT_FALSE(Contains(111));
  EXPECT_FALSE(Contains(22));
}

TEST_F(ModePage, UnlockingStepsAlongTheChainAndANewModePullsTheCursor) {
  struct Step {
    const char* what;
    int32_t expect_cursor;  // after the page reopens
    bool expect_cue_111;
  };
  // Fresh: mode 0 only. Each unlock command 2 unlocks the next mode of the chain, which is new
  // (never played), so the page puts the cursor on it with cue 111.
  const Step steps[] = {
      {"mode 5 (item 1) unlocks first", 1, true},
      {"then mode 1 (item 2); mode 5 still new, and it comes first", 1, true},
  };
  // Mode 0 has been played (a never-played mode 0 keeps the cursor at item 0, without a cue).
  menu_open_mode_page(0);
  EXPECT_EQ(menu_get_cursor(), 0);
  EXPECT_FALSE(Contains(111));
  settings_for_user(0)->slot_progress[mode_to_slot(title::kGameModeTimed)] = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    mode_cues.clear();
    // Each round builds on the one before: the first command opens mode 5, and the second opens
    // mode 1 while mode 5 is still unplayed. Both are new by then, and item 1 comes before item 2,
    // so the cursor stays on item 1.
    mode_unlock_command(2);
    menu_open_mode_page(0);
    EXPECT_EQ(menu_get_cursor(), s.expect_cursor);
    EXPECT_EQ(Contains(111), s.expect_cue_111);
  }
  EXPECT_TRUE(settings_mode_unlocked(title::kGameModeZones));
  EXPECT_TRUE(settings_mode_unlocked(title::kGameModeLives));
  // Two commands open exactly two modes, so the next one in the chain is still locked.
  EXPECT_FALSE(settings_mode_unlocked(title::kGameModeEdges));
  // Once mode 5 has been played, the next new mode (item 2) takes the cursor.
  settings_for_user(0)->slot_progress[mode_to_slot(title::kGameModeZones)] = 1;
  mode_cues.clear();
  menu_open_mode_page(0);
  EXPECT_EQ(menu_get_cursor(), 2);
  EXPECT_TRUE(Contains(111));
}

// Bit i of unlocked_slots stands for slot i. Command 2 follows only the slots that were unlocked
// before it ran: 0x02 is slot 1, which opens slot 4 and gives 0x12; only the next command goes on
// from slot 4 to slot 0 and gives 0x13.
TEST_F(ModePage, TheUnlockCommands) {
  struct Case {
    const char* what;
    uint32_t before;
    int32_t argument;
    uint32_t after;
  };
  const Case cases[] = {
      {"2 from the default opens slot 4 only", 0x02, 2, 0x12},
      {"2 follows each unlocked slot one step", 0x12, 2, 0x13},
      {"2 with slots 0, 2, 3 unlocked", 0x1F, 2, 0x3F},
      {"0 locks everything", 0x3F, 0, 0x00},
      {"1 unlocks everything", 0x00, 1, 0x3F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_for_user(0)->unlocked_slots = c.before;
    mode_unlock_command(c.argument);
    EXPECT_EQ(settings_for_user(0)->unlocked_slots, c.after);
  }
  // Depends on the last row of the table being command 1: unlocking everything also sets the
  // progress to its maximum, so no mode counts as new. Command 0 then clears the progress along
  // with the locks.
  EXPECT_EQ(settings_for_user(0)->slot_progress[3], progress_max_get());
  mode_unlock_command(0);
  EXPECT_EQ(settings_for_user(0)->slot_progress[3], 0);

  // With no current user the command has no record to change. User 0's record can still be read
  // directly, which is how the test sees that it was left alone.
  session_set_current_user(-1);
  settings_for_user(0)->unlocked_slots = 0x02;
  mode_unlock_command(1);
  EXPECT_EQ(settings_for_user(0)->unlocked_slots, 0x02u) << "no current user: nothing changes";
}

// Items 0 to 2 form the left column and 3 to 5 the right, so a sideways move changes the index by
// 3 and nothing wraps. Down and right together give 0 to 1 to 4. With 0x12, slots 1 and 4 are
// open; item 2 is mode 1, kept in slot 0, so moving down from item 1 is refused.
TEST_F(ModePage, GridMoves) {
  struct Case {
    const char* what;
    uint32_t unlocked;
    int32_t from;
    uint32_t bits;
    int32_t to;
    bool moved;
  };
  const Case cases[] = {
      {"down the left column", 0x3F, 0, kInputDown, 1, true},
      {"down stops at the bottom of a column", 0x3F, 2, kInputDown, 2, false},
      {"up stops at the top of the right column", 0x3F, 3, kInputUp, 3, false},
      {"up inside the right column", 0x3F, 5, kInputUp, 4, true},
      {"right to the same row", 0x3F, 1, kInputRight, 4, true},
      {"right from the right column", 0x3F, 4, kInputRight, 4, false},
      {"left to the same row", 0x3F, 5, kInputLeft, 2, true},
      {"down and right in one frame", 0x3F, 0, kInputDown | kInputRight, 4, true},
      {"a locked mode refuses the cursor", 0x12, 1, kInputDown, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_for_user(0)->unlocked_slots = c.unlocked;
    // Progress in every slot keeps an unlocked mode from counting as new and pulling the cursor
    // away when the page opens.
    for (int32_t& p : settings_for_user(0)->slot_progress) p = 1;
    menu_open_mode_page(0);
    ASSERT_TRUE(menu_set_cursor(c.from));
    mode_cues.clear();
    EXPECT_EQ(mode_grid_move(c.bits), c.moved);
    EXPECT_EQ(menu_get_cursor(), c.to);
    EXPECT_EQ(Contains(22), c.moved);
  }
}

TEST_F(ModePage, ADirectionHeldBackByTheCrossAxisLockStillMoves) {
  UnlockAll();
  menu_open_mode_page(0);
  ASSERT_EQ(menu_get_cursor(), 0);
  // The first three fields are empty and only the raw one holds the direction, so this move from
  // item 0 to item 3 must come from the page's own reading of the raw bits.
  Input(0, kInputRight);
  EXPECT_EQ(menu_get_cursor(), 3);
  // The directions never reach the default navigation, so up from 3 does not wrap to 5.
  Input(kInputUp);
  EXPECT_EQ(menu_get_cursor(), 3);
}

TEST_F(ModePage, ChoosingAModeStartsItsGameAfterItsHelpPageTheFirstTime) {
  // A never-played mode 0 would hold the cursor at item 0, so it is marked as played to let the
  // new mode 5 take it.
  settings_for_user(0)->slot_progress[mode_to_slot(title::kGameModeTimed)] = 1;
  mode_unlock_command(2);  // mode 5 (item 1) unlocked, never played
  menu_open_mode_page(0);
  ASSERT_EQ(menu_get_cursor(), 1);
  SessionInput a = Press(kInputA);
  a.pad_index = 2;
  menu_update(&a);
  ASSERT_EQ(menu_current_page(), 0) << "the help page of the new mode";
  ASSERT_EQ(menu_item_count(), 1);
  EXPECT_EQ(menu_item_id_at(0), 33);
  // The same press is sent twice: the first time it opens the help page, and here it chooses that
  // page's only item, 33, which stands for mode 5 and starts the game. The pad that pressed, 2,
  // becomes the session's owner.
  menu_update(&a);
  EXPECT_EQ(menu_state.draw_callback, &ingame_page_draw);
  EXPECT_EQ(session.setup_callback, &mode_start_5);
  EXPECT_EQ(session.state, kSessionClaimed);
  EXPECT_EQ(session_get_owner(), 2);

  // Played modes start at once.
  settings_for_user(0)->slot_progress[mode_to_slot(title::kGameModeZones)] = 1;
  session.state = kSessionNone;
  session.setup_callback = nullptr;
  menu_open_mode_page(0);
  // Mode 5 is no longer new, so the page does not move the cursor there by itself. A single press
  // now has to start the game, without the help page in between.
  menu_set_cursor(1);
  menu_update(&a);
  EXPECT_EQ(menu_state.draw_callback, &ingame_page_draw);
  EXPECT_EQ(session.setup_callback, &mode_start_5);

  // A locked mode never starts, even when asked directly.
  session.state = kSessionNone;
  session.setup_callback = nullptr;
  // The draw callback of the game started above is still in menu_state, so it is cleared;
  // otherwise the check below could not tell a refused start from a new one.
  menu_state = MenuState{};
  // Item 4 has id 31, which is mode 3. Only modes 0 and 5 are unlocked at this point.
  mode_item_start(&a, MenuItemRef{4, 31});
  EXPECT_EQ(menu_state.draw_callback, nullptr);
  EXPECT_EQ(session.setup_callback, nullptr);
  EXPECT_EQ(session.state, kSessionNone);
}

TEST_F(ModePage, XOpensHelpAndYTheLeaderboardOnlyOnline) {
  UnlockAll();
  menu_open_mode_page(0);
  Input(kInputX);
  EXPECT_EQ(menu_current_page(), 0);
  EXPECT_EQ(menu_item_count(), 0) << "help without items";
  EXPECT_EQ(mode_cues, std::vector<int32_t>{24});

  menu_open_mode_page(0);
  mode_cues.clear();
  Input(kInputY);
  EXPECT_EQ(menu_current_page(), kModePage) << "not online: Y is ignored";
  EXPECT_TRUE(mode_cues.empty());

  // The ignored press left the mode page open, so changing the sign-in state is enough for the
  // same button to work now.
  user_slot_get(0)->signin_state = 2;
  Input(kInputY);
  EXPECT_EQ(menu_current_page(), 0);
  EXPECT_EQ(menu_state.back_handler, &mode_page_return);
  EXPECT_EQ(mode_cues, std::vector<int32_t>{24});
}

TEST_F(ModePage, TheFriendsListScrollsWithinItsRows) {
  UnlockAll();
  menu_open_mode_page(0);  // cursor on item 0, mode 0
  friends_board.state = kFriendsBoardComplete;
  FriendsBoardTable& t = friends_board.tables[mode_to_board_index(title::kGameModeTimed)];
  // The last first_row is 14, which keeps 6 rows in view: 20 - 6 = 14. The first 14 presses each
  // move one row with cue 22, and the remaining 6 change nothing and stay silent.
  t.row_count = 20;
  t.first_row = 0;
  for (int32_t i = 0; i < 20; ++i) {
    mode_cues.clear();
    Input(kInputRightShoulder);
    EXPECT_EQ(t.first_row, std::min(i + 1, 14));
    EXPECT_EQ(mode_cues, i < 14 ? std::vector<int32_t>{22} : std::vector<int32_t>{});
  }
  mode_cues.clear();
  Input(kInputLeftTrigger);
  EXPECT_EQ(t.first_row, 13);
  EXPECT_EQ(mode_cues, std::vector<int32_t>{22});

  // A part row from the stick lives four frames counting the one with the input: it is dropped
  // on the third frame without input.
  SessionInput stick = Press(0);
  stick.right_y = 0.6f;
  menu_update(&stick);
  // friends_scroll holds the part of a row that has not yet been turned into a step of first_row,
  // so it stays below 1 and the list has not moved.
  const float part = friends_scroll;
  EXPECT_GT(part, 0.0f);
  EXPECT_LT(part, 1.0f);
  for (int32_t frame = 1; frame <= 3; ++frame) {
    Input(0);
    EXPECT_EQ(friends_scroll, frame < 3 ? part : 0.0f) << "frame " << frame;
  }
  EXPECT_EQ(t.first_row, 13);
}

// With no rows to show, a press must not leave a part row behind either, as it would count towards
// a later scroll.
TEST_F(ModePage, TheListStaysWhenTheModeHasNoRows) {
  UnlockAll();
  menu_open_mode_page(0);
  friends_board.state = kFriendsBoardOffline;
  Input(kInputRightShoulder);
  EXPECT_EQ(friends_scroll, 0.0f);
  EXPECT_TRUE(mode_cues.empty());
}

TEST_F(ModePage, ModeSelectGoesToTheJoinPageAfterAMultiplayerGame) {
  struct Case {
    uint8_t multiplayer, join;
    bool join_page;
  };
  // Either flag alone leads to the join page; the mode page opens only when both are 0.
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}}) {
    game_state.multiplayer = c.multiplayer;
    game_state.return_to_join = c.join;
    // Cleared so that the page left open by the previous case cannot satisfy the checks.
    menu_state = MenuState{};
    menu_open_mode_select();
    EXPECT_EQ(menu_current_page() == kModePage, !c.join_page);
    EXPECT_EQ(menu_current_page() == kJoinPage, c.join_page);
  }
}

TEST_F(ModePage, HintPairsGreyWhenTheyCannotBeUsed) {
  struct Case {
    const char* what;
    uint32_t unlocked;
    int32_t cursor;
    int32_t signin;
    bool select_grey, board_grey;
  };
  const Case cases[] = {
      {"an unlocked mode, offline", 0x3F, 1, 1, false, true},
      {"online", 0x3F, 1, 2, false, false},
      {"a locked mode under the cursor", 0x02, 1, 2, true, false},
  };
  // The three colours must differ, because a line is recognised as grey by comparing its four
  // channels with kColourDim.
  frontend_colour_block.entries[kColourDim] = {0.3f, 0.3f, 0.3f, 1.0f};
  frontend_colour_block.entries[kColourText] = {1.0f, 1.0f, 1.0f, 1.0f};
  frontend_colour_block.entries[kColourHighlight] = {1.0f, 0.8f, 0.2f, 1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything is unlocked while the page opens and the cursor is placed, and the case's own
    // mask is applied only afterwards. This is how a locked mode gets under the cursor: with 0x02
    // only slot 1 is open, while item 1 is mode 5 in slot 4.
    settings_for_user(0)->unlocked_slots = 0x3F;
    menu_open_mode_page(0);
    menu_set_cursor(c.cursor);
    settings_for_user(0)->unlocked_slots = c.unlocked;
    user_slot_get(0)->signin_state = c.signin;
    TextBox box;
    text_box_init(&box);
    mode_page_header(&box);
    ASSERT_EQ(box.lines_used, 10) << "five glyph and label pairs";
    const Vec4& grey = *frontend_colour(kColourDim);
    const auto is_grey = [&](int32_t line) {
      const Vec4& c = box.lines[line].colour;
      return c.x == grey.x && c.y == grey.y && c.z == grey.z && c.w == grey.w;
    };
    EXPECT_EQ(is_grey(0) && is_grey(1), c.select_grey);
    EXPECT_EQ(is_grey(2) && is_grey(3), c.board_grey);
    for (int32_t line = 4; line < 10; ++line) EXPECT_FALSE(is_grey(line)) << line;
  }
}

TEST_F(ModePage, ItemIdsMapToModes) {
  // Indexed by id - 28, so id 30 gives expected[2], mode 0, and id 33 gives expected[5], mode 5.
  // The ids just outside the range, 27 and 34, must give kGameModeNone.
  const int32_t expected[] = {1, 2, 0, 3, 4, 5};
  for (int32_t id = 28; id <= 33; ++id) {
    EXPECT_EQ(title::game_mode_number(menu_item_to_mode(id)), expected[id - 28]);
  }
  for (int32_t id : {0, 27, 34, -1}) EXPECT_EQ(menu_item_to_mode(id), title::kGameModeNone);
}

}  // namespace mode_page_test
