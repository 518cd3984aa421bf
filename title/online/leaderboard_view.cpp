// The leaderboard view's reads: fetch, refresh, view cycle and paging, and the four read-task
// subclasses whose results fill the page and the friends' rows.
#include "online/leaderboard_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "online/online_log.h"
#include "online/platform_services.h"
#include "online/read_tasks.h"
#include "online/session_link.h"
#include "online/user_slots.h"
#include "runtime/online/users.h"

namespace title {

namespace k = zev::kernel;

LeaderboardView leaderboard_view{};

namespace {

// Leaderboard ids in board-index order: board_id_to_index(leaderboard_view_id(i)) == i.
constexpr int32_t kBoardTable[kLeaderboardBoardCount] = {0, 1, 2, 4, 3, 5};
constexpr int32_t kFallbackBoardId = 1;
// The friends view opens with the user's row this many rows below the page's top.
constexpr int32_t kFriendsOwnRowOffset = 5;

LeaderboardView& view() { return leaderboard_view; }

// Queues a read; a read that could not be made leaves the view not busy and showing no rows,
// instead of waiting for a result that never comes.
bool submit_read(OnlineTask* task) {
  if (task == nullptr) {
    TITLE_LOG_WARN(OnlineLog(), "Leaderboard read could not be made; the view shows no rows");
    view().busy = false;
    view().no_rows = true;
    return false;
  }
  task_queue_submit(task);
  return true;
}

// Null stands for both a failed read and an answer without views, so the handlers treat the two
// alike.
const k::XUSER_STATS_VIEW* first_view(const k::XUSER_STATS_READ_RESULTS* results) {
  return results != nullptr && results->dwNumViews != 0 ? &results->pViews[0] : nullptr;
}

// The comparison is made unsigned, before the cast, so a huge count becomes the capacity and not a
// negative number.
int32_t clamp_count(uint32_t n, int32_t capacity) {
  return static_cast<int32_t>(std::min<uint32_t>(n, static_cast<uint32_t>(capacity)));
}

int32_t clamp_total(uint32_t total) {
  return static_cast<int32_t>(std::min<uint32_t>(total, INT32_MAX));
}

void copy_rows(const k::XUSER_STATS_VIEW& from, int32_t count, LeaderboardRow* to) {
  for (int32_t i = 0; i < count; ++i) leaderboard_row_from_stats(from.pRows[i], &to[i]);
}

}  // namespace

// ---- the four reads ----

void LeaderboardPageRankTask::OnStatsRead(const k::XUSER_STATS_READ_RESULTS* results) {
  LeaderboardView& v = view();
  const k::XUSER_STATS_VIEW* first = first_view(results);
  if (first == nullptr) {
    v.no_rows = true;
  } else {
    // With a null result this is passed over, and row_count keeps the 0 that leaderboard_fetch
    // gave it.
    v.row_count = clamp_count(first->dwNumRows, kLeaderboardPageRows);
    v.total = clamp_total(first->dwTotalViewRows);
    if (v.total == 0 || v.row_count == 0) {
      v.no_rows = true;
      v.row_count = 0;  // rows of an empty board are not shown
    } else {
      copy_rows(*first, v.row_count, v.page_rows);
    }
  }
  TITLE_LOG_DEBUG(OnlineLog(), "Leaderboard view: board %d by rank, %d of %d rows", board,
                  v.row_count, v.total);
  v.busy = false;
}

void LeaderboardPageAroundTask::OnStatsRead(const k::XUSER_STATS_READ_RESULTS* results) {
  LeaderboardView& v = view();
  const k::XUSER_STATS_VIEW* first = first_view(results);
  if (first == nullptr) {
    v.no_rows = true;
    v.busy = false;
    return;
  }
  // The user has no entry: busy is still set, so this only asks for a refresh, which reads the
  // first page by rank (the centre request is spent).
  if (first->dwNumRows == 0) leaderboard_fetch();
  // Without an entry this still runs to the end with 0 rows and clears busy, which lets
  // leaderboard_refresh act on the request made above.
  v.row_count = clamp_count(first->dwNumRows, kLeaderboardPageRows);
  v.total = clamp_total(first->dwTotalViewRows);
  if (v.total == 0 || v.row_count == 0) {
    v.no_rows = true;
  } else {
    copy_rows(*first, v.row_count, v.page_rows);
    for (int32_t i = 0; i < v.row_count; ++i) {
      // When the pivot is not among the rows, selected_row keeps its earlier value.
      if (v.page_rows[i].xuid == pivot_xuid) v.selected_row = i;
    }
    // Ranks count from 1 and start from 0, so a first row of rank 41 gives start 40. Rank 0 would
    // give -1, which the clamp raises to 0.
    const int64_t first_rank = int64_t{v.page_rows[0].rank} - 1;
    v.start = static_cast<int32_t>(std::clamp<int64_t>(
        first_rank, 0, (v.total / kLeaderboardPageRows) * kLeaderboardPageRows));
  }
  TITLE_LOG_DEBUG(OnlineLog(), "Leaderboard view: board %d around the user, %d of %d rows", board,
                  v.row_count, v.total);
  v.busy = false;
}

void LeaderboardPageFriendsTask::OnFriendsEnumerated(const k::XONLINE_FRIEND* friends,
                                                     int32_t count) {
  LeaderboardView& v = view();
  // Room for the user's own XUID after the friends.
  const int32_t n = friends == nullptr ? 0 : std::clamp(count, 0, kLeaderboardFriendsRows - 1);
  // The list is shared state: the friends' stats task reads it in GetXuids. This handler leaves
  // busy set, since that second read ends the fetch.
  v.xuid_list_count = n;
  for (int32_t i = 0; i < n; ++i) v.xuid_list[i] = friends[i].xuid;
  // The own XUID is written behind the friends but counts only if the lookup succeeds: after 3
  // friends it goes to xuid_list[3] and the count becomes 4.
  if (k::XUserGetXUID(static_cast<uint32_t>(user), &v.xuid_list[n]) == 0) ++v.xuid_list_count;
}

LeaderboardPageFriendsStatsTask::LeaderboardPageFriendsStatsTask(uint64_t own_xuid,
                                                                 int32_t board_id)
    : FriendsStatsReadTask(&board_id, 1), xuid(own_xuid) {}

int32_t LeaderboardPageFriendsStatsTask::GetXuids(uint64_t* buffer, int32_t capacity) {
  // The list is taken from the view at this call, not at construction, because leaderboard_fetch
  // makes this task before the friends read has filled it.
  const int32_t n =
      std::clamp(view().xuid_list_count, 0, std::min(capacity, kLeaderboardFriendsRows));
  std::copy_n(view().xuid_list, n, buffer);
  return n;
}

void LeaderboardPageFriendsStatsTask::OnStatsRead(const k::XUSER_STATS_READ_RESULTS* results) {
  LeaderboardView& v = view();
  const k::XUSER_STATS_VIEW* first = first_view(results);
  if (first == nullptr) {
    v.no_rows = true;
    v.busy = false;
    return;
  }
  // A service that answers more rows than were asked for is held to the cache's size.
  const int32_t n = clamp_count(first->dwNumRows, kLeaderboardFriendsRows);
  // In this view the total is the number of cached rows, not the board's size, so
  // leaderboard_page_move stays within the cache.
  v.total = n;
  v.friends_rows_count = n;
  copy_rows(*first, n, v.friends_rows);
  std::sort(v.friends_rows, v.friends_rows + n, leaderboard_row_compare_rank);
  v.start = 0;
  v.selected_row = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (v.friends_rows[i].xuid != xuid) continue;
    // In a long list, a user at index 12 gives start 7 and selected row 5; at index 3, start 0 and
    // row 3. Near the end, start stops at the last full page and the selected row moves down
    // instead.
    v.start = std::clamp(i - kFriendsOwnRowOffset, 0, std::max(n - kLeaderboardPageRows, 0));
    v.selected_row = std::clamp(i - v.start, 0, kLeaderboardPageRows - 1);
    break;
  }
  // Needs the sorted rows, their count and start to be set, as it copies the page from them.
  leaderboard_show_friends_page();
  TITLE_LOG_DEBUG(OnlineLog(), "Leaderboard view: %d friends' rows, the page from %d", n, v.start);
  v.busy = false;
}

// ---- mapping ----

int32_t leaderboard_view_id(int32_t board_index) {
  // An index out of range does not fail but reads board id 1.
  return board_index >= 0 && board_index < kLeaderboardBoardCount ? kBoardTable[board_index]
                                                                  : kFallbackBoardId;
}

int32_t mode_board_id(GameMode mode) {
  const int32_t number = game_mode_number(mode);
  return number >= 0 && number <= 5 ? number : -1;
}

// Ids and indexes are easy to mix up because most are equal, but index 3 holds id 4 and index 4
// holds id 3.
int32_t board_id_to_index(int32_t board_id) {
  for (int32_t i = 0; i < kLeaderboardBoardCount; ++i) {
    if (kBoardTable[i] == board_id) return i;
  }
  return -1;
}

// A mode without a board gives id -1, which is not in the table, so the result is -1 as well.
int32_t mode_to_board_index(GameMode mode) { return board_id_to_index(mode_board_id(mode)); }

// ---- rows ----

void leaderboard_row_from_stats(const k::XUSER_STATS_ROW& in, LeaderboardRow* out) {
  out->xuid = in.xuid;
  out->score = in.i64Rating;
  out->rank = in.dwRank;
  // The platform's tag need not end in a NUL within its 16 bytes.
  const size_t n = strnlen(in.szGamertag, sizeof in.szGamertag);
  const size_t kept = std::min(n, sizeof out->name - 1);
  std::memcpy(out->name, in.szGamertag, kept);
  out->name[kept] = '\0';
}

// Rank 0 means unranked and sorts last: ranks 3, 0, 1 become 1, 3, 0. Two unranked rows compare
// equal, which keeps this a valid order for std::sort.
bool leaderboard_row_compare_rank(const LeaderboardRow& a, const LeaderboardRow& b) {
  if (a.rank != 0 && b.rank != 0) return a.rank < b.rank;
  return a.rank != 0 && b.rank == 0;
}

// ---- reads ----

void leaderboard_fetch() {
  LeaderboardView& v = view();
  // One fetch runs at a time; any number of calls meanwhile collapse into a single pending
  // refresh.
  if (v.busy) {
    v.refresh_pending = true;
    return;
  }
  // Must be set before the reads are submitted: submit_read clears it when a task could not be
  // made, and setting it later would leave the view waiting for ever.
  v.busy = true;
  v.no_rows = false;
  v.row_count = 0;
  v.friends_rows_count = 0;
  const int32_t user = session_link().current_user();
  uint64_t xuid = 0;
  if (k::XUserGetXUID(static_cast<uint32_t>(user), &xuid) != 0) xuid = 0;
  const int32_t board_id = leaderboard_view_id(v.board_index);
  switch (v.view_kind) {
    case kLeaderboardViewFriends:
      // The order matters: the first task fills the XUID list from which the second asks for rows.
      submit_read(new (std::nothrow) LeaderboardPageFriendsTask(user));
      submit_read(new (std::nothrow) LeaderboardPageFriendsStatsTask(xuid, board_id));
      break;
    case kLeaderboardViewAroundUser: {
      const UserSlot* slot = user_slot_get(user);
      // Centring is done once per request. Later fetches in this view, such as those from paging,
      // fall through to the read by rank, or they would jump back to the user.
      if (slot->signin_state == 2 && v.centre_request) {
        submit_read(new (std::nothrow)
                        LeaderboardPageAroundTask(board_id, slot->xuid, kLeaderboardPageRows));
        v.centre_request = false;
        return;
      }
      [[fallthrough]];
    }
    default:
      // The task takes a rank counted from 1, so start 0 asks from rank 1.
      submit_read(new (std::nothrow)
                      LeaderboardPageRankTask(board_id, v.start + 1, kLeaderboardPageRows));
      break;
  }
  v.centre_request = false;
}

void leaderboard_refresh() {
  LeaderboardView& v = view();
  if (!user_current_on_live()) {
    v.refresh_pending = false;
    return;
  }
  // The second half of a fetch that found the view busy: the request waits here until the running
  // read has cleared busy. The flag is dropped first, or each later call would fetch again.
  if (v.refresh_pending && !v.busy) {
    v.refresh_pending = false;
    leaderboard_fetch();
  }
}

void leaderboard_cycle_view() {
  LeaderboardView& v = view();
  // Positions and counts of the old view mean nothing in the next one, so paging starts over.
  v.start = 0;
  v.total = 0;
  v.selected_row = 0;
  v.row_count = 0;
  v.friends_rows_count = 0;
  // A kind out of range counts as 0, so the cycle goes on with kind 1.
  const int32_t kind = v.view_kind >= 0 && v.view_kind < kLeaderboardViewKinds ? v.view_kind : 0;
  v.view_kind = (kind + 1) % kLeaderboardViewKinds;
  if (v.view_kind == kLeaderboardViewAroundUser) v.centre_request = true;
  if (user_current_on_live()) leaderboard_fetch();
}

bool leaderboard_page_move(int32_t delta) {
  LeaderboardView& v = view();
  // A running or pending read is about to replace start and total, so a move now would be worked
  // out from old values.
  if (v.busy || v.refresh_pending) return false;
  // The start of the last page. Taking 1 off avoids an empty page after an exact fit: if a page
  // had 10 rows, a total of 20 would give 10 and 21 would give 20.
  const int32_t last = std::max((v.total - 1) / kLeaderboardPageRows * kLeaderboardPageRows, 0);
  const auto target =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{v.start} + delta, 0, last));
  if (target == v.start) return false;
  v.start = target;
  // Cached friends' rows are paged from memory; the other views need a new read for each page.
  if (v.view_kind != kLeaderboardViewFriends || v.friends_rows_count <= 0) {
    leaderboard_fetch();
  } else {
    leaderboard_show_friends_page();
  }
  return true;
}

void leaderboard_show_friends_page() {
  LeaderboardView& v = view();
  const int32_t from = std::clamp(v.start, 0, kLeaderboardFriendsRows);
  // A short last page gets only the rows that are left, and a start beyond the cached rows gives
  // 0, so nothing is copied.
  v.row_count = std::clamp(v.friends_rows_count - from, 0, kLeaderboardPageRows);
  std::copy_n(v.friends_rows + from, v.row_count, v.page_rows);
}

}  // namespace title
