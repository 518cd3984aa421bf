// The friends' score cache: for one user at a time, the scores of the user and up to 100
// friends on all six boards (tables by board index), read on queue A, so the menus show
// friends' scores per game mode without a read each time, and an overall rating of the friends
// across the boards. A refresh for the same user keeps the old rows answering while the new read
// runs. Main thread only.
#pragma once

#include <cstdint>

#include "online/leaderboard_view.h"
#include "online/read_tasks.h"

namespace title {

inline constexpr int32_t kFriendsBoardCount = 6;
inline constexpr int32_t kFriendsBoardRows = 101;
// The rows of the list the mode page shows; the own row sits fourth where it can.
inline constexpr int32_t kFriendsBoardListRows = 6;

// FriendsBoardState.
inline constexpr int32_t kFriendsBoardIdle = 0;
inline constexpr int32_t kFriendsBoardReading = 1;      // enumerating friends
inline constexpr int32_t kFriendsBoardReadingRows = 2;  // reading their rows
inline constexpr int32_t kFriendsBoardComplete = 3;
inline constexpr int32_t kFriendsBoardFailed = 4;       // no rows delivered, or superseded
inline constexpr int32_t kFriendsBoardOffline = 5;      // the user is not signed in online

using FriendsBoardRow = LeaderboardRow;

struct FriendEntry {
  uint64_t xuid;
  char name[kLeaderboardNameBytes];
  int64_t scores[kFriendsBoardCount];  // by board index, 0 when none
  double rating;                       // the overall rating across the boards
};

struct FriendsBoardTable {
  int32_t row_count;
  int32_t total;            // the board's total as the read reported it
  int32_t own_row;          // -1: the user has no row
  int32_t first_row;        // first row of the mode page's list that shows the own row
  int64_t own_score;
  int32_t last_scored_row;  // the last row with a positive score; row_count when none has one
  FriendsBoardRow rows[kFriendsBoardRows];
};

struct FriendsBoard {
  int32_t state;
  int32_t user;  // -1: none
  uint64_t xuid;
  char name[kLeaderboardNameBytes];
  int32_t pending_user;  // asked for while a read ran; -1: none
  bool stale;            // another user's cache, or a refresh failed to start: no test holds
  int32_t friend_count;
  FriendEntry friends[kFriendsBoardRows];  // the friends, then the user
  FriendsBoardTable tables[kFriendsBoardCount];
};

extern FriendsBoard friends_board;

void friends_board_init(FriendsBoard* board);
// Idle, no user, no pending user, not stale; with all also no friends and empty tables.
void friends_board_clear(FriendsBoard* board, bool all);
// (Re)starts the cache for user 0..3: true when the read started or the user was found not
// online; false for a bad user, a failed XUID, or while a read runs (the user is kept pending).
bool friends_board_refresh(FriendsBoard* board, int32_t user);
// Once per frame: retries the refresh of a pending user.
void friends_board_refresh_pending(FriendsBoard* board);
// Board index 0..5, not stale, and loaded or the table holds a row.
bool friends_board_has_rows(const FriendsBoard* board, int32_t index);
// Board index 0..5, not stale, and a read running.
bool friends_board_is_loading(const FriendsBoard* board, int32_t index);
// Board index 0..5, not stale, and the user was not signed in online.
bool friends_board_unavailable(const FriendsBoard* board, int32_t index);
// The user's own new score on a board: raises the user's row when it is below, and re-sorts.
void friends_board_add_own_score(FriendsBoard* board, int32_t user, int32_t index, int64_t score);
// The first friend entry with the XUID, or null.
FriendEntry* friends_board_find_friend(FriendsBoard* board, uint64_t xuid);
// Sorts the table (score, rank, owner, name) and finds the own row and the scored rows.
void friends_board_sort_table(FriendsBoard* board, FriendsBoardTable* table);
// Scores per friend from the tables, each friend's overall rating, friends by rating.
void friends_board_combine(FriendsBoard* board);
// The overall rating of six board scores.
double friends_board_rating(const int64_t (&scores)[kFriendsBoardCount]);

// The cache's two reads: the user's friends (the board reads their rows next), then their rows
// on the six boards in board-index order.
class FriendsBoardEnumerateTask : public FriendsEnumerateTask {
 public:
  // Puts the board in the enumerating state.
  explicit FriendsBoardEnumerateTask(FriendsBoard* target);
  void OnFriendsEnumerated(const zev::kernel::XONLINE_FRIEND* friends, int32_t count) override;

  FriendsBoard* board;
};

class FriendsBoardStatsTask : public FriendsStatsReadTask {
 public:
  explicit FriendsBoardStatsTask(FriendsBoard* target);
  int32_t GetXuids(uint64_t* buffer, int32_t capacity) override;
  void OnStatsRead(const zev::kernel::XUSER_STATS_READ_RESULTS* results) override;
  void OnReadDone(bool delivered_rows) override;

  FriendsBoard* board;
};

}  // namespace title
