// The online leaderboard page's view: one of the six boards, seen as the current user's
// friends, as the page around the user, or as a page from a rank on; the page of up to ten
// rows the page draws, the cache of all the friends' rows the friends view pages through, and
// the mapping between game modes, board indexes and leaderboard ids. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/game_modes.h"
#include "online/read_tasks.h"
#include "runtime/online/stats.h"

namespace title {

inline constexpr int32_t kLeaderboardPageRows = 10;
inline constexpr int32_t kLeaderboardFriendsRows = 101;  // 100 friends and the user
inline constexpr int32_t kLeaderboardBoardCount = 6;
inline constexpr int32_t kLeaderboardNameBytes = 16;

// One row of a page, of the friends' rows and of a friends' board table.
struct LeaderboardRow {
  uint64_t xuid;
  int64_t score;
  uint32_t rank;  // 1 = best; 0 = the player has no entry
  char name[kLeaderboardNameBytes];  // the gamer name, NUL-terminated
};

enum LeaderboardViewKind : int32_t {
  kLeaderboardViewFriends = 0,
  kLeaderboardViewAroundUser = 1,
  kLeaderboardViewByRank = 2,
};
inline constexpr int32_t kLeaderboardViewKinds = 3;

struct LeaderboardView {
  int32_t view_kind;
  bool centre_request;   // the next fetch reads around the user
  bool refresh_pending;  // a fetch was asked for while a read was in flight
  bool no_rows;          // the last read failed or found no rows
  bool busy;             // a read is in flight
  int32_t board_index;
  int32_t total;         // entries of the board, or the friends' rows in the friends view
  int32_t start;         // position of the page's first row; a rank read begins at start + 1
  int32_t selected_row;
  int32_t row_count;     // rows on the page, 0..10
  bool opened_from_mode_page;
  LeaderboardRow page_rows[kLeaderboardPageRows];
  int32_t friends_rows_count;
  LeaderboardRow friends_rows[kLeaderboardFriendsRows];
  int32_t xuid_list_count;
  uint64_t xuid_list[kLeaderboardFriendsRows];  // the friends' XUIDs, then the user's own
};

extern LeaderboardView leaderboard_view;

// Board index 0..5 -> leaderboard id (0, 1, 2, 4, 3, 5); any other index reads board 1.
int32_t leaderboard_view_id(int32_t board_index);
// The leaderboard id of a game mode: the mode for 0..5, else -1.
int32_t mode_board_id(GameMode mode);
// The board index that shows the leaderboard id; -1 when none does.
int32_t board_id_to_index(int32_t board_id);
// board_id_to_index(mode_board_id(mode)).
int32_t mode_to_board_index(GameMode mode);

// Starts the read of the current view; while one is in flight, only marks a refresh pending.
void leaderboard_fetch();
// Next view kind (friends, around the user, by rank), from the top; reads when online.
void leaderboard_cycle_view();
// Moves the page by delta rows within 0..the last page; true when it moved (and a read or a copy
// from the friends' rows fills it). False while a read is in flight.
bool leaderboard_page_move(int32_t delta);
// The page from the friends' rows at start.
void leaderboard_show_friends_page();

// A platform row as a LeaderboardRow: XUID, rating as score, rank, gamer name cut to 15.
void leaderboard_row_from_stats(const zev::kernel::XUSER_STATS_ROW& in, LeaderboardRow* out);
// Ranked rows first by ascending rank; two unranked rows are equal.
bool leaderboard_row_compare_rank(const LeaderboardRow& a, const LeaderboardRow& b);

// The view's four reads: each fills the view from its results (or marks no rows) and ends the
// read in flight (busy).
class LeaderboardPageRankTask : public LeaderboardRankReadTask {
 public:
  using LeaderboardRankReadTask::LeaderboardRankReadTask;
  void OnStatsRead(const zev::kernel::XUSER_STATS_READ_RESULTS* results) override;
};

class LeaderboardPageAroundTask : public LeaderboardAroundUserTask {
 public:
  using LeaderboardAroundUserTask::LeaderboardAroundUserTask;
  void OnStatsRead(const zev::kernel::XUSER_STATS_READ_RESULTS* results) override;
};

// Fills the XUID list: the friends, then the user's own.
class LeaderboardPageFriendsTask : public FriendsEnumerateTask {
 public:
  using FriendsEnumerateTask::FriendsEnumerateTask;
  void OnFriendsEnumerated(const zev::kernel::XONLINE_FRIEND* friends, int32_t count) override;
};

// Reads the XUID list's rows on one board into the friends' rows and opens the page on the
// user's row.
class LeaderboardPageFriendsStatsTask : public FriendsStatsReadTask {
 public:
  LeaderboardPageFriendsStatsTask(uint64_t own_xuid, int32_t board_id);
  int32_t GetXuids(uint64_t* buffer, int32_t capacity) override;
  void OnStatsRead(const zev::kernel::XUSER_STATS_READ_RESULTS* results) override;

  uint64_t xuid;
};

}  // namespace title
