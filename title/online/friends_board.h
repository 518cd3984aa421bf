// The friends' score cache of the current menu user: per leaderboard (six boards, by board index)
// the friends' rows in leaderboard order and the user's own row, read on queue A. The menus read
// the cache without waiting; a read that completes shows in the next frame.
#pragma once

#include <cstdint>


namespace title {

inline constexpr int32_t kFriendsBoardCount = 6;
inline constexpr int32_t kFriendsBoardRows = 101;

// Board states: a read running (1, 2), complete (3), the user not signed in online (5).
inline constexpr int32_t kFriendsBoardReading = 1;
inline constexpr int32_t kFriendsBoardReadingRows = 2;
inline constexpr int32_t kFriendsBoardComplete = 3;
inline constexpr int32_t kFriendsBoardOffline = 5;

struct FriendsBoardRow {
  uint64_t xuid;
  int64_t score;
  int32_t rank;  // 0: the friend has no entry on the board
  char name[20];
};

struct FriendsBoardTable {
  int32_t row_count;
  int32_t own_row;    // -1: the user is not on the board
  int32_t first_row;  // the first row the mode page's list shows
  int64_t own_score;
  FriendsBoardRow rows[kFriendsBoardRows];  // higher score first, then ascending rank
};

struct FriendsBoard {
  int32_t state;
  uint8_t dirty;
  int32_t pending_user;  // -1: none
  FriendsBoardTable tables[kFriendsBoardCount];
};

extern FriendsBoard friends_board;

// The board index 0..5 of a single-player mode's leaderboard; -1 for a mode without one.
int32_t mode_to_board_index(int32_t mode);
// False for an index outside 0..5 or while the board is dirty; true when the read is complete or
// the table holds a row.
bool friends_board_has_rows(const FriendsBoard* board, int32_t index);
// Index 0..5, not dirty, and a read running.
bool friends_board_is_loading(const FriendsBoard* board, int32_t index);
// Index 0..5, not dirty, and the board was last reset for a user not signed in online.
bool friends_board_unavailable(const FriendsBoard* board, int32_t index);
// Restarts the board for user 0..3 (only records the user as pending while a read runs).
void friends_board_refresh(FriendsBoard* board, int32_t user);

}  // namespace title
