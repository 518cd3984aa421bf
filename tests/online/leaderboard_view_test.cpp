// The leaderboard view: board indexes and ids, the view cycle, paging, where the friends view
// opens, reads while one is in flight, and results held to the view's arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/leaderboard_view.h"
#include "online/user_slots.h"
#include "tests/online/board_fixture.h"

namespace leaderboard_view_test {

namespace k = zev::kernel;
using prismora::test::BoardFixture;

// Drives the title's one global leaderboard view through its free functions and checks the paging,
// selection and row state they leave in it. The tests set the view's fields directly, call a
// fetch, a page move or a cycle, and read the same fields back. Where a read is involved, the work
// is queued first and the results are valid only after Settle() has run it to its end. The last
// test skips the queue and hands made-up results straight to the tasks' hooks. The view is shared
// state, so the tests that touch it build a BoardFixture before they set anything.
title::LeaderboardView& V() { return title::leaderboard_view; }

TEST(LeaderboardView, BoardIndexesAndLeaderboardIds) {
  // Board index and leaderboard id differ in two places: index 3 is id 4 and index 4 is id 3.
  const int32_t ids[] = {0, 1, 2, 4, 3, 5};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(title::leaderboard_view_id(i), ids[i]);
    EXPECT_EQ(title::board_id_to_index(title::leaderboard_view_id(i)), i);
  }
  // Outside 0..5 the two lookups do not mirror each other: a bad index falls back to id 1, while a
  // bad id gives -1. Index 6 therefore turns into id 1 and comes back as index 1.
  EXPECT_EQ(title::leaderboard_view_id(-1), 1);
  EXPECT_EQ(title::leaderboard_view_id(6), 1);
  EXPECT_EQ(title::board_id_to_index(6), -1);
  // A mode's board id equals its number, so the index needs the swap as well: mode 3 sits at index
  // 4, whose id is 3. Numbers 6 and 7 have no board and give -1 from both lookups.
  const int32_t board_of_mode[] = {0, 1, 2, 4, 3, 5, -1, -1};
  for (int32_t number = 0; number < 8; ++number) {
    const title::GameMode mode = title::game_mode_from_number(number);
    EXPECT_EQ(title::mode_to_board_index(mode), board_of_mode[number]) << number;
    EXPECT_EQ(title::mode_board_id(mode), number < 6 ? number : -1);
  }
}

TEST(LeaderboardView, TheViewCyclesFromTheTop) {
  BoardFixture f;
  // The first expected kind is 1, so the cycle has to begin with the view at kind 0; the fourth
  // step shows that it wraps round.
  const int32_t kinds[] = {1, 2, 0, 1};
  for (int32_t kind : kinds) {
    // Leftover paging values are planted on every turn, so the zeros checked below can only come
    // from the cycle call.
    V().start = 20;
    V().selected_row = 3;
    V().row_count = 7;
    V().total = 40;
    title::leaderboard_cycle_view();
    EXPECT_EQ(V().view_kind, kind);
    EXPECT_GT(f.QueuedOnA(), 0u) << "online, the new view is read at once";
    EXPECT_EQ(V().start, 0);
    EXPECT_EQ(V().selected_row, 0);
    EXPECT_EQ(V().total, 0);
    // Ends this turn's read, so that the queue count on the next turn cannot come from an old one.
    ASSERT_TRUE(f.Settle());
  }
}

TEST(LeaderboardView, PagingThroughTheFriendsRows) {
  BoardFixture f;
  V().view_kind = title::kLeaderboardViewFriends;
  // The friends cache is filled by hand: 23 rows make pages of 10, 10 and 3, and no read is
  // needed.
  V().friends_rows_count = 23;
  V().total = 23;
  for (int32_t i = 0; i < 23; ++i) V().friends_rows[i] = title::LeaderboardRow{uint64_t(i + 1), 0, uint32_t(i + 1), "x"};
  struct Step {
    int32_t delta;
    bool moved;
    int32_t start;
    int32_t rows;
  };
  // A move past an end is held to that end and still counts if the start changes: -10 from 3 lands
  // on 0, and +23 from 0 lands on 20, the last page. From 20, +10 stays on 20 and so answers
  // false.
  const Step steps[] = {{10, true, 10, 10}, {10, true, 20, 3}, {10, false, 20, 3},
                        {-17, true, 3, 10}, {-10, true, 0, 10}, {-10, false, 0, 10},
                        {23, true, 20, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.delta);
    EXPECT_EQ(title::leaderboard_page_move(s.delta), s.moved);
    EXPECT_EQ(V().start, s.start);
    EXPECT_EQ(V().row_count, s.rows);
    EXPECT_EQ(V().page_rows[0].rank, uint32_t(s.start + 1));
    EXPECT_EQ(f.QueuedOnA(), 0u) << "the friends view pages from its cache";
  }
  // The view stands at 20 here, so -10 would move it if busy were not set.
  V().busy = true;
  EXPECT_FALSE(title::leaderboard_page_move(-10)) << "no move while a read is in flight";
}

TEST(LeaderboardView, TheFriendsViewOpensOnTheUsersRow) {
  struct Case {
    int32_t position;  // of the user among 30 ranked rows
    int32_t start;
    int32_t selected;
  };
  // The user is put on the sixth row where the list allows it: position 12 gives start 12 - 5 = 7
  // and row 5. Near the top the start is held at 0, and near the end at 30 - 10 = 20, so position
  // 27 is row 7 of a full page.
  const Case cases[] = {{2, 0, 2}, {27, 20, 7}, {12, 7, 5}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    BoardFixture f;
    // 29 friends and the user, rated so that the user sorts to the position.
    auto& scores = f.service.service->scores();
    int64_t rating = 3000;
    // Ratings fall by 10 a step, so the loop counter is also the place in the sorted list.
    for (int32_t p = 0; p < 30; ++p, rating -= 10) {
      if (p == c.position) {
        scores.WriteRating(0, f.Xuid(0), "Tester", rating);
      } else {
        // Made as an online profile, because the service lists only those as friends of the user.
        const uint64_t pal = f.service.service->CreateProfile("Pal" + std::to_string(p), true);
        scores.WriteRating(0, pal, "Pal", rating);
      }
    }
    V().board_index = 0;
    V().view_kind = title::kLeaderboardViewFriends;
    title::leaderboard_fetch();
    ASSERT_TRUE(f.Settle());
    EXPECT_FALSE(V().busy);
    EXPECT_FALSE(V().no_rows);
    EXPECT_EQ(V().friends_rows_count, 30);
    EXPECT_EQ(V().start, c.start);
    EXPECT_EQ(V().selected_row, c.selected);
    EXPECT_EQ(V().page_rows[V().selected_row].xuid, f.Xuid(0));
  }
}

TEST(LeaderboardView, AFetchWhileAReadIsInFlightRunsOnceItEnds) {
  BoardFixture f;
  f.service.service->scores().WriteRating(4, 0xA1, "A", 9);
  V().view_kind = title::kLeaderboardViewByRank;
  V().board_index = 3;  // reads leaderboard id 4
  title::leaderboard_fetch();
  // The second fetch finds the view busy, so it queues nothing and only leaves refresh_pending
  // set.
  title::leaderboard_fetch();
  EXPECT_EQ(f.QueuedOnA(), 1u) << "one read";
  EXPECT_TRUE(V().refresh_pending);
  ASSERT_TRUE(f.Settle());  // the refresh runs the second read after the first
  EXPECT_FALSE(V().refresh_pending);
  EXPECT_FALSE(V().busy);
  EXPECT_EQ(V().row_count, 1);
  EXPECT_EQ(V().page_rows[0].xuid, 0xA1u);

  // Offline, a pending refresh is dropped.
  V().refresh_pending = true;
  // The sign-in state is changed behind the view's back, so the refresh itself has to notice that
  // the user is no longer online.
  title::user_slot_get(0)->signin_state = 1;
  title::leaderboard_refresh();
  EXPECT_FALSE(V().refresh_pending);
  EXPECT_EQ(f.QueuedOnA(), 0u);
}

TEST(LeaderboardView, RankAndAroundReads) {
  struct Case {
    const char* what;
    int32_t entries;       // players on board id 4 besides the user
    int64_t own;           // the user's rating; 0: no entry
    int32_t kind;
    bool centre;
    bool no_rows;
    int32_t start;
    int32_t selected;
    int32_t rows;
  };
  // In the third case the user's 5 lies below the other ratings, 1000 down to 987, which makes
  // rank 15. The view shows the whole page holding that rank, start 10 with 5 rows, and selects
  // row 4; unlike the friends view it does not shift the start to centre the user.
  const Case cases[] = {
      {"an empty board shows no rows", 0, 0, title::kLeaderboardViewByRank, false, true, 0, 0, 0},
      {"by rank from the top", 14, 0, title::kLeaderboardViewByRank, false, false, 0, 0, 10},
      {"around the user on the second page", 14, 5, title::kLeaderboardViewAroundUser, true,
       false, 10, 4, 5},
      {"around a user without an entry: the first page by rank", 14, 0,
       title::kLeaderboardViewAroundUser, true, false, 0, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture f;
    for (int32_t i = 0; i < c.entries; ++i) {
      f.service.service->scores().WriteRating(4, 0x100 + uint64_t(i), "P", 1000 - i);
    }
    if (c.own != 0) f.service.service->scores().WriteRating(4, f.Xuid(0), "Tester", c.own);
    V().board_index = 3;
    V().view_kind = c.kind;
    V().centre_request = c.centre;
    title::leaderboard_fetch();
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(V().no_rows, c.no_rows);
    EXPECT_FALSE(V().busy);
    EXPECT_EQ(V().start, c.start);
    EXPECT_EQ(V().selected_row, c.selected);
    EXPECT_EQ(V().row_count, c.rows);
  }
}

TEST(LeaderboardView, ResultsAreHeldToTheViewsArrays) {
  BoardFixture f;
  // A service that answers more rows than anyone asked for: 150 rows.
  std::vector<k::XUSER_STATS_ROW> rows(150);
  for (uint32_t i = 0; i < 150; ++i) {
    rows[i].xuid = 0x1000 + i;
    rows[i].dwRank = i + 1;
    std::fill(std::begin(rows[i].szGamertag), std::end(rows[i].szGamertag), 'N');  // no NUL
  }
  k::XUSER_STATS_VIEW view{0, 150, 150, rows.data()};
  k::XUSER_STATS_READ_RESULTS results{1, &view};
  // Set by hand because the hooks are called directly here, without the fetch that normally comes
  // first.
  V().busy = true;
  title::LeaderboardPageFriendsStatsTask friends_task(0x1000, 0);
  friends_task.OnStatsRead(&results);
  // The 150 rows are cut to the size of the friends array before they are stored, and the page
  // shown is then 10 of those.
  EXPECT_EQ(V().friends_rows_count, title::kLeaderboardFriendsRows);
  EXPECT_EQ(V().row_count, 10);
  EXPECT_EQ(std::string(V().friends_rows[0].name), std::string(15, 'N')) << "cut and ended";
  title::LeaderboardPageRankTask rank_task(0, 1, 10);
  rank_task.OnStatsRead(&results);
  EXPECT_EQ(V().row_count, 10);
  // The total is the service's own count and is not cut; only the rows copied into the page are
  // limited.
  EXPECT_EQ(V().total, 150);
  // The friends list keeps room for the user after 100 friends.
  std::vector<k::XONLINE_FRIEND> friends(120);
  title::LeaderboardPageFriendsTask list_task(0);
  list_task.OnFriendsEnumerated(friends.data(), 120);
  // Of the 120 friends the first 100 are kept, so the user's own id still fits at index 100.
  EXPECT_EQ(V().xuid_list_count, title::kLeaderboardFriendsRows);
  EXPECT_EQ(V().xuid_list[100], f.Xuid(0));
}

}  // namespace leaderboard_view_test
