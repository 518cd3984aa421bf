// The friends' score cache: its refresh per user, the six-board read, the sort of a table and
// where its list opens, the own-score patch and the overall rating.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "online/friends_board.h"
#include "online/user_slots.h"
#include "tests/online/board_fixture.h"

namespace friends_board_test {

namespace k = zev::kernel;
using prismora::test::BoardFixture;

// The one global board, shared by all the tests here, so what one test leaves in it is seen by the
// next. BoardFixture initialises and clears it; tests without the fixture must set the fields they
// depend on.
title::FriendsBoard& B() { return title::friends_board; }

// A name too long for the field is cut and still ends in a zero byte.
title::FriendsBoardRow Row(uint64_t xuid, int64_t score, uint32_t rank, const char* name) {
  title::FriendsBoardRow r{xuid, score, rank, {}};
  std::snprintf(r.name, sizeof r.name, "%s", name);
  return r;
}

// Joins the names in row order, so a whole sort order compares as one string. Only the first
// row_count rows are read; an empty table gives an empty string.
std::string Names(const title::FriendsBoardTable& t) {
  std::string out;
  for (int32_t i = 0; i < t.row_count; ++i) out += std::string(i ? " " : "") + t.rows[i].name;
  return out;
}

TEST(FriendsBoard, TheSortOrderOfATable) {
  struct Case {
    const char* what;
    std::vector<title::FriendsBoardRow> rows;
    std::string order;
  };
  const uint64_t me = 0x77;
  // Each case adds the next tie-break: score, then rank, then ranked before unranked, then the
  // owner, then the name. Rank 0 means unranked, so rank 7 goes ahead of it although 0 is the
  // smaller number.
  const Case cases[] = {
      {"higher score first", {Row(1, 10, 2, "lo"), Row(2, 90, 1, "hi")}, "hi lo"},
      {"equal positive scores by rank", {Row(1, 50, 4, "four"), Row(2, 50, 3, "three")},
       "three four"},
      {"a ranked row before an unranked one", {Row(1, 0, 0, "none"), Row(2, 0, 7, "seven")},
       "seven none"},
      {"unranked zero rows: the owner first, then names in byte order",
       {Row(1, 0, 0, "bea"), Row(me, 0, 0, "zed"), Row(2, 0, 0, "Al")}, "zed Al bea"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sort recognises the owner's row by the board's xuid, so this must be set before the
    // call.
    B().xuid = me;
    title::FriendsBoardTable t{};
    t.row_count = static_cast<int32_t>(c.rows.size());
    std::copy(c.rows.begin(), c.rows.end(), t.rows);
    title::friends_board_sort_table(&B(), &t);
    EXPECT_EQ(Names(t), c.order);
  }
}

TEST(FriendsBoard, WhereTheListOpensAndTheLastScoredRow) {
  struct Case {
    int32_t rows;
    int32_t own;  // the owner's position after sorting
    int32_t first_row;
  };
  // The results fit own - 3 held between 0 and rows - 6. Owner at 10 gives 7; at 38 the 35 is cut
  // to 40 - 6 = 34; at 1 the -2 becomes 0; four rows always open at 0.
  const Case cases[] = {{40, 10, 7}, {40, 38, 34}, {40, 1, 0}, {4, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    B().xuid = 0x77;
    title::FriendsBoardTable t{};
    t.row_count = c.rows;
    for (int32_t i = 0; i < c.rows; ++i) {
      // Scores fall by one per row, so the table is already in order and the owner stays at the
      // position the case names. The other xuids start at 0x100 and cannot equal 0x77.
      t.rows[i] = Row(i == c.own ? 0x77 : 0x100 + uint64_t(i), 1000 - i, uint32_t(i + 1), "p");
    }
    title::friends_board_sort_table(&B(), &t);
    EXPECT_EQ(t.own_row, c.own);
    EXPECT_EQ(t.first_row, c.first_row);
    EXPECT_EQ(t.own_score, 1000 - c.own);
    EXPECT_EQ(t.last_scored_row, c.rows - 1);
  }
  title::FriendsBoardTable zeros{};
  zeros.row_count = 5;
  for (int32_t i = 0; i < 5; ++i) zeros.rows[i] = Row(0x100 + uint64_t(i), 0, 0, "z");
  title::friends_board_sort_table(&B(), &zeros);
  // 5 is one past the last filled row, so a reader must compare it with row_count before using it
  // as an index.
  EXPECT_EQ(zeros.last_scored_row, 5) << "no row scored: the row count";
  EXPECT_EQ(zeros.own_row, -1);
}

TEST(FriendsBoard, ARefreshReadsTheFriendsOnAllSixBoards) {
  BoardFixture f;
  auto& scores = f.service.service->scores();
  const uint64_t pal = f.service.service->CreateProfile("Pal", true);
  scores.WriteRating(0, pal, "Pal", 400);
  scores.WriteRating(0, f.Xuid(0), "Tester", 300);
  scores.WriteRating(4, f.Xuid(0), "Tester", 50);  // board index 3
  EXPECT_TRUE(title::friends_board_refresh(&B(), 0));
  // Asked before any frame has run: the board counts as loading from the call on.
  EXPECT_TRUE(title::friends_board_is_loading(&B(), 0));
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(B().state, title::kFriendsBoardComplete);
  // The count includes the user: Pal and Tester.
  EXPECT_EQ(B().friend_count, 2);
  EXPECT_STREQ(B().name, "Tester");
  EXPECT_TRUE(title::friends_board_has_rows(&B(), 0));
  EXPECT_EQ(Names(B().tables[0]), "Pal Tester");
  // Pal's 400 stands above Tester's 300, which puts the owner at index 1.
  EXPECT_EQ(B().tables[0].own_row, 1);
  EXPECT_EQ(B().tables[3].own_score, 50);
  EXPECT_EQ(B().tables[3].rows[0].xuid, f.Xuid(0));
  EXPECT_EQ(title::friends_board_find_friend(&B(), pal)->scores[0], 400);
  EXPECT_EQ(B().friends[0].xuid, pal) << "the higher overall rating first";
  EXPECT_EQ(f.HandlesLeft(), 0u);
}

TEST(FriendsBoard, RefreshesWhileAReadRuns) {
  BoardFixture f;
  title::friends_board_refresh(&B(), 0);
  ASSERT_TRUE(f.Settle());
  ASSERT_TRUE(title::friends_board_has_rows(&B(), 0));
  // The same user again: the old rows answer while the new read runs.
  EXPECT_TRUE(title::friends_board_refresh(&B(), 0));
  EXPECT_TRUE(title::friends_board_has_rows(&B(), 0));
  ASSERT_TRUE(f.Settle());

  // Another user while a read runs: stale (every test false), pending, restarted after.
  f.service.service->SignIn(1, f.service.service->CreateProfile("Other", true));
  title::platform_poll_signin();
  f.SettleQueueBWithoutPolls();
  EXPECT_TRUE(title::friends_board_refresh(&B(), 0));
  // False because nothing starts yet: the running read cannot be used for user 1, so the request
  // is kept in pending_user.
  EXPECT_FALSE(title::friends_board_refresh(&B(), 1));
  EXPECT_TRUE(B().stale);
  EXPECT_EQ(B().pending_user, 1);
  EXPECT_FALSE(title::friends_board_has_rows(&B(), 0));
  EXPECT_FALSE(title::friends_board_is_loading(&B(), 0));
  // The kept request is started by friends_board_refresh_pending, so it is called after each
  // frame. The round limit turns a restart that never comes into a failed check below instead of a
  // hang.
  for (int i = 0; i < 2000 && B().user != 1; ++i) {
    f.Frame();
    title::friends_board_refresh_pending(&B());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(B().user, 1);
  EXPECT_EQ(B().pending_user, -1);
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(B().state, title::kFriendsBoardComplete);
  EXPECT_FALSE(B().stale);
}

TEST(FriendsBoard, RefreshesThatCannotStartOrFindTheUserOffline) {
  BoardFixture f;
  EXPECT_FALSE(title::friends_board_refresh(&B(), 4));
  EXPECT_TRUE(B().stale);
  EXPECT_FALSE(title::friends_board_refresh(&B(), 2)) << "nobody on pad 2";
  title::user_slot_get(0)->signin_state = 1;
  // Returns true although the board goes straight to offline, so a true result does not promise
  // that rows will follow.
  EXPECT_TRUE(title::friends_board_refresh(&B(), 0));
  EXPECT_EQ(B().state, title::kFriendsBoardOffline);
  EXPECT_TRUE(title::friends_board_unavailable(&B(), 0));
  // Boards run from 0 to 5; an index past them answers false even while the board is offline.
  EXPECT_FALSE(title::friends_board_unavailable(&B(), 6));
  f.service.service->SetFaults({"XUserGetName=-1"});
  EXPECT_TRUE(title::friends_board_refresh(&B(), 0));
  EXPECT_STREQ(B().name, "Player 1") << "string 130 and the user number";
}

TEST(FriendsBoard, TheOwnScorePatchOnlyRaises) {
  // A fresh board also clears the stale mark that an earlier test may have left, which would block
  // each patch below.
  B() = title::FriendsBoard{};
  B().user = 0;
  B().xuid = 0x77;
  title::FriendsBoardTable& t = B().tables[2];
  t.row_count = 3;
  t.rows[0] = Row(0x1, 500, 1, "a");
  t.rows[1] = Row(0x2, 300, 2, "b");
  t.rows[2] = Row(0x77, 100, 3, "me");
  title::friends_board_sort_table(&B(), &t);
  title::friends_board_add_own_score(&B(), 0, 2, 50);
  EXPECT_EQ(t.own_score, 100) << "a lower score changes nothing";
  title::friends_board_add_own_score(&B(), 1, 2, 900);
  EXPECT_EQ(t.own_score, 100) << "another user's score changes nothing";
  // 400 falls between 500 and 300, so the owner has to move from index 2 to index 1: the patch
  // sorts the table again and does not only change the score.
  title::friends_board_add_own_score(&B(), 0, 2, 400);
  EXPECT_EQ(t.own_row, 1);
  EXPECT_EQ(t.own_score, 400);
  B().stale = true;
  title::friends_board_add_own_score(&B(), 0, 2, 9000);
  EXPECT_EQ(t.own_score, 400) << "a stale board is not patched";
}

TEST(FriendsBoard, TheOverallRating) {
  const int64_t none[6] = {0, 0, 0, 0, 0, 0};
  // A board without a score adds 1 to the sum, so six of them give 1000 * (6 / 6 - 1) = 0.
  EXPECT_DOUBLE_EQ(title::friends_board_rating(none), 0.0);
  // One million on board 0 (weight 1e-6): sum = 1/2 + 5 = 5.5; 1000 * (6 / 5.5 - 1).
  const int64_t one[6] = {1000000, 0, 0, 0, 0, 0};
  EXPECT_NEAR(title::friends_board_rating(one), 1000.0 * (6.0 / 5.5 - 1.0), 1e-9);
  // Board 5 shares board 2's double weight: half a million there counts as a million on 0.
  const int64_t five[6] = {0, 0, 0, 0, 0, 500000};
  EXPECT_NEAR(title::friends_board_rating(five), title::friends_board_rating(one), 1e-9);
}

// Hands oversized results straight to the two tasks' callbacks, with no queue or service call
// between, to check that the copies stop at the fixed arrays.
TEST(FriendsBoard, ResultsAreHeldToTheTablesAndTheFriendList) {
  BoardFixture f;
  B().user = 0;
  B().xuid = f.Xuid(0);
  std::snprintf(B().name, sizeof B().name, "Tester");
  // More friends than the list takes: the first 100 are kept, and the user's own entry goes in at
  // index 100.
  std::vector<k::XONLINE_FRIEND> friends(120);
  for (uint32_t i = 0; i < 120; ++i) friends[i].xuid = 0x1000 + i;
  title::FriendsBoardEnumerateTask enumerate(&B());
  B().pending_user = 2;  // superseded: the rows read is not queued
  enumerate.OnFriendsEnumerated(friends.data(), 120);
  EXPECT_EQ(B().friend_count, title::kFriendsBoardRows);
  EXPECT_EQ(B().friends[100].xuid, f.Xuid(0)) << "the user after 100 friends";
  EXPECT_EQ(B().state, title::kFriendsBoardFailed);
  std::vector<k::XUSER_STATS_ROW> rows(150);
  for (uint32_t i = 0; i < 150; ++i) rows[i].xuid = 0x2000 + i;
  // View 4 offers 150 rows, more than a table holds. View 9 has no expectation of its own below;
  // the call only has to get through it.
  k::XUSER_STATS_VIEW views[2] = {{4, 150, 150, rows.data()}, {9, 1, 1, rows.data()}};
  k::XUSER_STATS_READ_RESULTS results{2, views};
  title::FriendsBoardStatsTask stats(&B());
  stats.OnStatsRead(&results);
  EXPECT_EQ(B().tables[3].row_count, title::kFriendsBoardRows) << "board id 4 is board index 3";
  // The total keeps the view's full number although the rows were cut, so it can exceed row_count
  // and must not bound a loop over the rows.
  EXPECT_EQ(B().tables[3].total, 150);
}

}  // namespace friends_board_test
