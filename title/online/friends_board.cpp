// The friends' score cache: refresh for a user, the friends enumeration and the six-board stats
// read that fill it, the per-table sort, the own-score patch and the overall rating.
#include "online/friends_board.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "online/online_log.h"
#include "online/online_task.h"
#include "online/read_tasks.h"
#include "online/user_slots.h"
#include "runtime/online/users.h"
#include "strings/string_slots.h"

namespace title {

namespace k = zev::kernel;

FriendsBoard friends_board{};

namespace {

// The overall rating: S * (K / sum_b(E / (w_b * s_b + E)) - E). With K = 6 and E = 1 a friend
// without scores rates 0; E must stay above 0 and the weights at or above 0, or a zero sum
// gives a rating that is not a number.
constexpr double kRatingScale = 1000.0;  // S
constexpr double kRatingBoards = 6.0;    // K
constexpr double kRatingEase = 1.0;      // E
// Per-board weights w0..w3 (boards 2 and 5 share w2, boards 3 and 4 share w3): one weight unit
// per million points, the scripted boards' scores counting double.
constexpr double kRatingWeight0 = 1e-6;
constexpr double kRatingWeight1 = 1e-6;
constexpr double kRatingWeight2 = 2e-6;
constexpr double kRatingWeight3 = 1e-6;
constexpr double kRatingWeights[kFriendsBoardCount] = {kRatingWeight0, kRatingWeight1,
                                                       kRatingWeight2, kRatingWeight3,
                                                       kRatingWeight3, kRatingWeight2};
constexpr double kInitialRating = 0.0;
// The own row sits this many rows below the first row of the mode page's list.
constexpr int32_t kOwnRowListOffset = 3;
// The fallback name: the default player name and the one-based user number.
constexpr const char* kFallbackNameFormat = "%s %d";
constexpr int32_t kUserCount = 4;

bool index_valid(int32_t index) { return uint32_t(index) < uint32_t(kFriendsBoardCount); }

void copy_name(const char* from, size_t max, char (&to)[kLeaderboardNameBytes]) {
  const size_t n = std::min(strnlen(from, max), sizeof to - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

FriendEntry make_entry(uint64_t xuid, const char* name, size_t name_max) {
  FriendEntry e{};
  e.xuid = xuid;
  copy_name(name, name_max, e.name);
  e.rating = kInitialRating;
  return e;
}

// A task that could not be made fails the board rather than leaving it reading for ever (a
// board that reads refreshes no more).
void submit_or_fail(FriendsBoard* board, OnlineTask* task) {
  if (task == nullptr) {
    TITLE_LOG_WARN(OnlineLog(), "Friends' board read could not be made");
    board->state = kFriendsBoardFailed;
    return;
  }
  task_queue_submit(task);
}

// Higher positive score first; then ranked before unranked and by rank; then the owner's row;
// then names in byte order.
struct RowOrder {
  uint64_t owner;
  bool operator()(const FriendsBoardRow& a, const FriendsBoardRow& b) const {
    if ((a.score > 0 || b.score > 0) && a.score != b.score) return a.score > b.score;
    if (a.rank != 0 && b.rank != 0) {
      if (a.rank != b.rank) return a.rank < b.rank;
      return false;
    }
    if (a.rank != 0 || b.rank != 0) return a.rank != 0;
    const bool a_own = a.xuid == owner;
    const bool b_own = b.xuid == owner;
    if (a_own != b_own) return a_own;
    if (a_own) return false;
    return std::strcmp(a.name, b.name) < 0;
  }
};

}  // namespace

// ---- the two reads ----

namespace {
const int32_t* all_board_ids() {
  static const auto ids = [] {
    std::array<int32_t, kFriendsBoardCount> a{};
    for (int32_t i = 0; i < kFriendsBoardCount; ++i) a[i] = leaderboard_view_id(i);
    return a;
  }();
  return ids.data();
}
}  // namespace

FriendsBoardStatsTask::FriendsBoardStatsTask(FriendsBoard* target)
    : FriendsStatsReadTask(all_board_ids(), kFriendsBoardCount), board(target) {}

int32_t FriendsBoardStatsTask::GetXuids(uint64_t* buffer, int32_t capacity) {
  const int32_t n = std::clamp(board->friend_count, 0, std::min(capacity, kFriendsBoardRows));
  for (int32_t i = 0; i < n; ++i) buffer[i] = board->friends[i].xuid;
  return n;
}

void FriendsBoardStatsTask::OnStatsRead(const k::XUSER_STATS_READ_RESULTS* results) {
  if (results == nullptr) return;
  for (uint32_t v = 0; v < results->dwNumViews; ++v) {
    const k::XUSER_STATS_VIEW& view = results->pViews[v];
    const int32_t index = board_id_to_index(static_cast<int32_t>(view.dwViewId));
    if (index < 0) continue;
    FriendsBoardTable& table = board->tables[index];
    // A service that answers more rows than were asked for is held to the table's size.
    table.row_count = static_cast<int32_t>(
        std::min<uint32_t>(view.dwNumRows, static_cast<uint32_t>(kFriendsBoardRows)));
    table.total = static_cast<int32_t>(std::min<uint32_t>(view.dwTotalViewRows, INT32_MAX));
    for (int32_t r = 0; r < table.row_count; ++r) {
      leaderboard_row_from_stats(view.pRows[r], &table.rows[r]);
    }
    friends_board_sort_table(board, &table);
  }
}

void FriendsBoardStatsTask::OnReadDone(bool delivered_rows) {
  board->state = delivered_rows ? kFriendsBoardComplete : kFriendsBoardFailed;
  if (delivered_rows) friends_board_combine(board);
}

FriendsBoardEnumerateTask::FriendsBoardEnumerateTask(FriendsBoard* target)
    : FriendsEnumerateTask(target->user), board(target) {
  board->state = kFriendsBoardReading;
}

void FriendsBoardEnumerateTask::OnFriendsEnumerated(const k::XONLINE_FRIEND* friends,
                                                    int32_t count) {
  // Room for the user's own entry after the friends.
  const int32_t n = friends == nullptr ? 0 : std::clamp(count, 0, kFriendsBoardRows - 1);
  board->friend_count = n;
  for (int32_t i = 0; i < n; ++i) {
    board->friends[i] =
        make_entry(friends[i].xuid, friends[i].szGamertag, sizeof friends[i].szGamertag);
  }
  board->friends[n] = make_entry(board->xuid, board->name, sizeof board->name);
  ++board->friend_count;
  if (board->pending_user != -1) {
    board->state = kFriendsBoardFailed;
    return;
  }
  board->state = kFriendsBoardReadingRows;
  submit_or_fail(board, new (std::nothrow) FriendsBoardStatsTask(board));
}

// ---- the cache ----

void friends_board_init(FriendsBoard* board) {
  board->state = kFriendsBoardIdle;
  board->user = -1;
  board->xuid = 0;
  board->pending_user = -1;
  board->stale = false;
  for (FriendsBoardTable& t : board->tables) t.row_count = 0;
}

void friends_board_clear(FriendsBoard* board, bool all) {
  board->state = kFriendsBoardIdle;
  board->user = -1;
  board->xuid = 0;
  board->pending_user = -1;
  board->stale = false;
  if (!all) return;
  board->friend_count = 0;
  for (FriendsBoardTable& t : board->tables) {
    t.row_count = 0;
    t.total = 0;
    t.own_row = -1;
    t.first_row = 0;
    t.own_score = 0;
  }
}

bool friends_board_refresh(FriendsBoard* board, int32_t user) {
  if (user < 0 || user >= kUserCount) {
    board->stale = true;
    return false;
  }
  uint64_t xuid = 0;
  if (k::XUserGetXUID(static_cast<uint32_t>(user), &xuid) != 0) {
    board->stale = true;
    return false;
  }
  if (xuid != board->xuid) board->stale = true;
  if (board->state == kFriendsBoardReading || board->state == kFriendsBoardReadingRows) {
    board->pending_user = user;
    return false;
  }
  friends_board_clear(board, board->stale);
  board->xuid = xuid;
  board->user = user;
  if (k::XUserGetName(static_cast<uint32_t>(user), board->name, sizeof board->name) < 0) {
    std::snprintf(board->name, sizeof board->name, kFallbackNameFormat,
                  strings_get(StringId::kDefaultPlayerName), user + 1);
  }
  if (user_slot_get(user)->signin_state == 2) {
    submit_or_fail(board, new (std::nothrow) FriendsBoardEnumerateTask(board));
  } else {
    board->state = kFriendsBoardOffline;
  }
  return true;
}

void friends_board_refresh_pending(FriendsBoard* board) {
  if (board->pending_user != -1) friends_board_refresh(board, board->pending_user);
}

bool friends_board_has_rows(const FriendsBoard* board, int32_t index) {
  if (!index_valid(index) || board->stale) return false;
  return board->state == kFriendsBoardComplete || board->tables[index].row_count > 0;
}

bool friends_board_is_loading(const FriendsBoard* board, int32_t index) {
  return index_valid(index) && !board->stale &&
         (board->state == kFriendsBoardReading || board->state == kFriendsBoardReadingRows);
}

bool friends_board_unavailable(const FriendsBoard* board, int32_t index) {
  return index_valid(index) && !board->stale && board->state == kFriendsBoardOffline;
}

void friends_board_add_own_score(FriendsBoard* board, int32_t user, int32_t index, int64_t score) {
  if (user != board->user || !index_valid(index) || board->stale) return;
  FriendsBoardTable& table = board->tables[index];
  if (table.row_count <= 0) return;
  for (int32_t i = 0; i < std::min(table.row_count, kFriendsBoardRows); ++i) {
    FriendsBoardRow& row = table.rows[i];
    if (row.xuid != board->xuid) continue;
    if (row.score < score) {
      row.score = score;
      friends_board_sort_table(board, &table);
    }
    return;
  }
}

FriendEntry* friends_board_find_friend(FriendsBoard* board, uint64_t xuid) {
  const int32_t n = std::clamp(board->friend_count, 0, kFriendsBoardRows);
  for (int32_t i = 0; i < n; ++i) {
    if (board->friends[i].xuid == xuid) return &board->friends[i];
  }
  return nullptr;
}

void friends_board_sort_table(FriendsBoard* board, FriendsBoardTable* table) {
  const int32_t n = std::clamp(table->row_count, 0, kFriendsBoardRows);
  std::sort(table->rows, table->rows + n, RowOrder{board->xuid});
  table->own_row = -1;
  table->first_row = 0;
  table->own_score = 0;
  table->last_scored_row = table->row_count;
  for (int32_t i = 0; i < n; ++i) {
    if (table->rows[i].xuid != board->xuid) continue;
    table->own_row = i;
    table->first_row = std::clamp(i - kOwnRowListOffset, 0, std::max(n - kFriendsBoardListRows, 0));
    table->own_score = table->rows[i].score;
    break;
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    if (table->rows[i].score > 0) {
      table->last_scored_row = i;
      break;
    }
  }
}

double friends_board_rating(const int64_t (&scores)[kFriendsBoardCount]) {
  double sum = 0.0;
  for (int32_t b = 0; b < kFriendsBoardCount; ++b) {
    sum += kRatingEase / (kRatingWeights[b] * static_cast<double>(scores[b]) + kRatingEase);
  }
  return kRatingScale * (kRatingBoards / sum - kRatingEase);
}

void friends_board_combine(FriendsBoard* board) {
  for (int32_t b = 0; b < kFriendsBoardCount; ++b) {
    const FriendsBoardTable& table = board->tables[b];
    for (int32_t r = 0; r < std::clamp(table.row_count, 0, kFriendsBoardRows); ++r) {
      if (table.rows[r].score < 1) continue;
      if (FriendEntry* e = friends_board_find_friend(board, table.rows[r].xuid)) {
        e->scores[b] = table.rows[r].score;
      }
    }
  }
  const int32_t n = std::clamp(board->friend_count, 0, kFriendsBoardRows);
  for (int32_t i = 0; i < n; ++i) board->friends[i].rating = friends_board_rating(board->friends[i].scores);
  std::sort(board->friends, board->friends + n,
            [](const FriendEntry& a, const FriendEntry& b) { return a.rating > b.rating; });
}

}  // namespace title
