// The online leaderboard page over the real profile layer and a fresh local service: the input
// (highlight, page flips, back, the view, the last page) with its cues and reads, what each state
// of the view draws, and the legend dimmed while a read runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "flow/session.h"
#include "frontend/pages/leaderboard_pages.h"
#include "online/leaderboard_view.h"
#include "online/online_task.h"
#include "online/user_slots.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"
#include "tests/frontend/frontend_draw_test.h"
#include "tests/frontend/profile_world.h"
#include "tests/support/draw_recorder.h"

namespace online_board_page_test {

using namespace title;
using prismora::test::DrawRecorder;
using prismora::test::ProfileWorld;

// Most tests open the real page, run frames until its queued online work is done, then overwrite
// the global leaderboard_view with a made-up state and call the page's input, draw or header
// function directly. Results are read back from that view, from task queue A and from a draw
// recorder or text box. The page reports cues and going back through plain function pointers, so
// those land in the globals cues and back_calls, which have to be cleared before each step that is
// measured.
std::vector<int32_t> cues;
int back_calls = 0;

void RecordCue(CueId cue) { cues.push_back(cue_number(cue)); }
// The back handler has to receive item index -1, not the index of a row or menu item.
void Back(SessionInput*, MenuItemRef item) {
  EXPECT_EQ(item.index, -1);
  ++back_calls;
}

// Counts the task being run plus the ones waiting. The list ends at a node whose owner is null,
// not at a null pointer, so the walk stops there. One current task and two waiting nodes give 3.
size_t QueuedOnA() {
  size_t n = task_queue_a.current != nullptr ? 1 : 0;
  for (auto* node = task_queue_a.list.next; node->owner != nullptr; node = node->next) ++n;
  return n;
}

class OnlineBoardPage : public prismora::test::frontend::FrontendDrawTest {
 protected:
  // The base fixture goes first and the world second; the colours, texts, user and view are
  // written last, so that they stand whatever the earlier steps left in those globals.
  void SetUp() override {
    FrontendDrawTest::SetUp();
    world_ = std::make_unique<ProfileWorld>();
    // Distinct colours per entry and texts per string, so a test can tell them apart.
    for (int32_t k = 0; k < kFrontendColourCount; ++k) {
      frontend_colour_block.entries[k] = Vec4{float(k) / 32.0f, 0.5f, 1.0f, 1.0f};
    }
    for (auto [id, text] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {43, "TOP"}, {61, "BLITZ"}, {124, "SIGN IN"}, {125, "LOADING"}, {126, "NONE"}}) {
      std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s", text);
    }
    session.current_user = 0;
    leaderboard_view = LeaderboardView{};
    cues.clear();
    back_calls = 0;
    menu_set_cue_observer(RecordCue);
  }
  void TearDown() override {
    // The observer goes before the world is destroyed, so nothing that happens during the teardown
    // can still be recorded.
    menu_set_cue_observer(nullptr);
    world_.reset();
    FrontendDrawTest::TearDown();
  }
  // Opens the page and lets its first read finish.
  void Open(uint8_t from_mode_page) {
    menu_open_online_leaderboard(0, Back, from_mode_page);
    // The limit of 50 frames keeps a queue that never empties from hanging the test; the checks
    // that follow then fail instead.
    for (int i = 0; i < 50 && !online_queues_idle(); ++i) world_->Frame();
    cues.clear();
  }
  // A view of `rows` rows on the page from `start` of `total` entries.
  void Fill(int32_t kind, int32_t total, int32_t start, int32_t selected) {
    // Overwrites the whole visible state of the view after Open. Callers that want busy or no_rows
    // set must do so afterwards, because both are cleared here.
    LeaderboardView& v = leaderboard_view;
    v.view_kind = kind;
    v.busy = false;
    v.refresh_pending = false;
    v.no_rows = false;
    v.total = total;
    v.start = start;
    v.selected_row = selected;
    // The last page may be short: 23 entries from start 20 give 3 rows, while 30 entries from 0
    // give a full page.
    v.row_count = std::min(total - start, kLeaderboardPageRows);
    v.friends_rows_count = kind == kLeaderboardViewFriends ? total : 0;
    // The rows are made for every kind of view because the page rows are copied from them. Row i
    // has score 1000 - i and rank i + 1, so row 0 shows 1000 and rank 1.
    for (int32_t i = 0; i < total && i < kLeaderboardFriendsRows; ++i) {
      v.friends_rows[i] = LeaderboardRow{0x100 + uint64_t(i), 1000 - i, uint32_t(i + 1), "P"};
    }
    // start + row_count must stay within kLeaderboardFriendsRows, since rows beyond that are not
    // filled.
    for (int32_t i = 0; i < v.row_count; ++i) v.page_rows[i] = v.friends_rows[start + i];
  }
  std::unique_ptr<ProfileWorld> world_;
};

// Each case presses buttons for a single frame on a freshly opened page, then compares the cues,
// the position in the view, the reads started and the calls of the back handler.
TEST_F(OnlineBoardPage, Input) {
  struct Case {
    const char* what;
    uint8_t from_mode_page;
    int32_t kind;
    int32_t total, start, selected;
    bool busy;
    // held lists buttons that were already down; they do not count as new presses in this frame.
    uint32_t held, pressed;
    std::vector<int32_t> cues;
    int32_t start_after, selected_after, kind_after;
    size_t reads;  // tasks queued on queue A
    int backs;
  };
  const int32_t F = kLeaderboardViewFriends, R = kLeaderboardViewByRank;
  // Cue 22 is a highlight move, 23 going back and 24 the other actions. A page flip by rank queues
  // one read, but in the friends' view it queues none, because those rows are already in memory.
  // For the last page, 35 entries at ten per page start at 30. A change of view returns both start
  // and highlight to 0.
  const Case cases[] = {
      {"up on the first row of the first page: no cue, no read", 0, R, 30, 0, 0, false, 0,
       kInputUp, {}, 0, 0, R, 0, 0},
      {"up on the first row of a later page: the page before, highlight kept", 0, R, 30, 10, 0,
       false, 0, kInputUp, {24}, 0, 0, R, 1, 0},
      {"up and down in one frame: both, up first", 0, F, 30, 0, 5, false, 0,
       kInputUp | kInputDown, {22, 22}, 0, 5, F, 0, 0},
      {"down on the last row: the next page from the friends' rows", 0, F, 30, 0, 9, false, 0,
       kInputDown, {24}, 10, 9, F, 0, 0},
      {"down on the last row of the last page: nothing", 0, F, 23, 20, 2, false, 0, kInputDown,
       {}, 20, 2, F, 0, 0},
      {"Y goes back on a page opened from the mode page", 1, F, 5, 0, 0, false, 0, kInputY,
       {23}, 0, 0, F, 0, 1},
      {"Y does nothing on a page opened from a list page", 0, F, 5, 0, 0, false, 0, kInputY, {},
       0, 0, F, 0, 0},
      {"B goes back", 0, F, 5, 0, 0, false, 0, kInputBack, {23}, 0, 0, F, 0, 1},
      {"B goes back even while a read runs", 0, F, 5, 0, 0, true, 0, kInputBack, {23}, 0, 0, F,
       0, 1},
      {"other input is ignored while a read runs", 0, F, 30, 0, 4, true, 0,
       kInputDown | kInputX | kInputRightShoulder, {}, 0, 4, F, 0, 0},
      {"a held shoulder with X: the last page, the view kept", 0, R, 35, 0, 0, false,
       kInputLeftShoulder, kInputX, {24}, 30, 0, R, 1, 0},
      {"X alone: the next view, from the top", 0, F, 30, 10, 3, false, 0, kInputX, {24}, 0, 0,
       kLeaderboardViewAroundUser, 1, 0},
      {"the right shoulder: the next page", 0, R, 30, 0, 3, false, 0, kInputRightShoulder, {24},
       10, 3, R, 1, 0},
      {"the left trigger on the first page: nothing", 0, R, 30, 0, 3, false, 0,
       kInputLeftTrigger, {}, 0, 3, R, 0, 0},
      {"A on a row: the gamer card", 0, F, 5, 0, 1, false, 0, kInputA, {24}, 0, 1, F, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.from_mode_page);
    Fill(c.kind, c.total, c.start, c.selected);
    // Set after Fill, which clears it. No read is really running, so the page sees only the flag.
    leaderboard_view.busy = c.busy;
    cues.clear();
    back_calls = 0;
    // A newly pressed button is also down, so the first button word combines both sets.
    SessionInput input{0, c.held | c.pressed, c.pressed, c.pressed, 0, 0, 0, 0};
    online_board_input(&input);
    EXPECT_EQ(cues, c.cues);
    EXPECT_EQ(back_calls, c.backs);
    // Once the page has been left, its view is no longer compared.
    if (c.backs == 0) {
      EXPECT_EQ(leaderboard_view.start, c.start_after);
      EXPECT_EQ(leaderboard_view.selected_row, c.selected_after);
      EXPECT_EQ(leaderboard_view.view_kind, c.kind_after);
    }
    // Counted before any frame runs, since frames would work the queue off and hide the read.
    EXPECT_EQ(QueuedOnA(), c.reads);
    // The flag was set by hand, so no finishing task would clear it. The frames below then drain
    // any real read, so that the next case counts from an empty queue.
    leaderboard_view.busy = false;
    for (int i = 0; i < 50 && !online_queues_idle(); ++i) world_->Frame();
  }
}

TEST_F(OnlineBoardPage, TheFirstReadOpensOnTheFriendsView) {
  menu_open_online_leaderboard(3, Back, 0);
  EXPECT_EQ(menu_state.back_handler, &Back);
  EXPECT_EQ(leaderboard_view.board_index, 3);
  EXPECT_EQ(leaderboard_view.view_kind, kLeaderboardViewFriends);
  // Checked before the first frame, so the read must be started by the opening call itself.
  EXPECT_TRUE(leaderboard_view.busy) << "the user is online: the read starts";
  for (int i = 0; i < 50 && !online_queues_idle(); ++i) world_->Frame();
  EXPECT_FALSE(leaderboard_view.busy);
  ASSERT_EQ(leaderboard_view.row_count, 1) << "the user's own row";
  // The user has no score on the fresh service, yet is still listed, with rank 0 standing for
  // unranked.
  EXPECT_EQ(leaderboard_view.page_rows[0].rank, 0u);
  EXPECT_EQ(leaderboard_view.page_rows[0].xuid, user_slot_get(0)->xuid);
}

TEST_F(OnlineBoardPage, EachStateOfTheViewDraws) {
  struct Case {
    const char* what;
    int32_t signin_state;
    bool busy;
    bool no_rows;
    std::string message;  // empty: rows are drawn
  };
  const Case cases[] = {
      {"not online", 1, false, false, "SIGN IN"},
      {"a read in flight", 2, true, false, "LOADING"},
      {"no rows", 2, false, true, "NONE"},
      {"rows", 2, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(0);
    // Three rows with scores 1000, 999 and 998 and ranks 1 to 3; the third then loses its rank, so
    // neither its 998 nor its 3 may be drawn.
    Fill(kLeaderboardViewByRank, 3, 0, 1);
    leaderboard_view.page_rows[2].rank = 0;  // an entry without a rank
    leaderboard_view.busy = c.busy;
    leaderboard_view.no_rows = c.no_rows;
    // Changed only after Open, so the opening read still ran for an online user. The end of the
    // loop puts 2 back for the next case.
    user_slot_get(0)->signin_state = c.signin_state;
    const float clock = online_board_loading_clock;
    DrawRecorder rec;
    online_board_draw();
    EXPECT_NE(rec.Find("BLITZ  -  TOP"), nullptr)
        << "the title: the board and the view";
    // Ten slots drawn whatever the state.
    int slots = 0;
    // The slots are told from the larger frames by height: only panels less than 21 units high are
    // counted.
    for (const auto& p : rec.panels) slots += p.y1 - p.y0 < 21.0f ? 1 : 0;
    EXPECT_EQ(slots, 10);
    if (!c.message.empty()) {
      const auto* message = rec.Find(c.message);
      ASSERT_NE(message, nullptr);
      // The filled view holds the score 1000 in every case, so its absence shows that the message
      // replaces the rows.
      EXPECT_EQ(rec.Find(number_to_text_grouped(1000)), nullptr) << "no row drawn";
      // No slot's or frame's top or bottom line runs through the message (its glyphs span y to
      // y + sy; a line's glow reaches about a unit either side). Centred on the list, the text
      // sat across the fifth slot's bottom and the sixth slot's top.
      EXPECT_EQ(prismora::test::PanelLinesThrough(rec.panels, *message, 1.5f),
                std::vector<float>{})
          << "slot lines through the message at " << message->y << ".."
          << message->y + message->sy;
    } else {
      EXPECT_NE(rec.Find(number_to_text_grouped(1000)), nullptr) << "rank 1's score";
      EXPECT_NE(rec.Find(SC_PLACEHOLDER), nullptr) << "rank 0: the placeholder for the score";
      EXPECT_EQ(rec.Find(number_to_text_grouped(998)), nullptr) << "rank 0: no score";
      EXPECT_EQ(rec.Find(number_to_text_grouped(3)), nullptr) << "rank 0: no rank";
    }
    // The comparison works both ways: the draw must advance the clock while busy and must not
    // advance it otherwise.
    EXPECT_EQ(online_board_loading_clock > clock, c.busy) << "the loading clock runs while loading";
    user_slot_get(0)->signin_state = 2;
  }
}

TEST_F(OnlineBoardPage, TheLegendIsDimmedWhileAReadRunsButBack) {
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy);
    Open(0);
    // Set after Open has let the first read finish, so that both passes start from the same
    // settled page.
    leaderboard_view.busy = busy;
    TextBox box;
    text_box_init(&box);
    online_board_header(&box);
    ASSERT_EQ(box.lines_used, 8);
    const Vec4 dim = *frontend_colour(kColourDim);
    for (int32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(box.lines[i].colour.x == dim.x && box.lines[i].colour.y == dim.y, busy) << i;
    }
    EXPECT_EQ(box.lines[6].colour.x, frontend_colour(kColourHighlight)->x) << "back stays lit";
    EXPECT_EQ(box.lines[7].colour.x, frontend_colour(kColourText)->x);
  }
}

}  // namespace online_board_page_test
