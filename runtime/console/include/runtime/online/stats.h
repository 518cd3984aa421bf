// Leaderboards: one rating per player and board, written through a started session
// (sessions.h) and read by rank, around a player, or for a list of players. Rank 1 is the best
// rating; of equal ratings the earlier written ranks first. Boards are the views 0..5.
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_types.h"
#include "runtime/online/overlapped.h"
#include "runtime/online/users.h"

namespace zev::kernel {

inline constexpr uint32_t kStatsColumnIdsMax = 64;
inline constexpr uint32_t kStatsBoardCount = 6;
// The largest lists one read takes.
inline constexpr uint32_t kStatsReadXuidsMax = 101;
inline constexpr uint32_t kStatsReadSpecsMax = 5;
inline constexpr uint32_t kStatsEnumerateRowsMax = 100;

// What to read of one board: its view identifier and the columns besides the rating (none used).
struct XUSER_STATS_SPEC {
  uint32_t dwViewId = 0;
  uint32_t dwNumColumnIds = 0;
  uint16_t rgwColumnIds[kStatsColumnIdsMax] = {};
};

// One player's row. dwRank 0: the player has no entry on the board (rating 0).
struct XUSER_STATS_ROW {
  XUID xuid = 0;
  uint32_t dwRank = 0;
  int64_t i64Rating = 0;
  char szGamertag[kGamerNameBytes] = {};
};

struct XUSER_STATS_VIEW {
  uint32_t dwViewId = 0;
  uint32_t dwTotalViewRows = 0;  // entries on the board
  uint32_t dwNumRows = 0;
  XUSER_STATS_ROW* pRows = nullptr;
};

// What a read leaves at the start of the caller's buffer; the views and rows follow inside it.
struct XUSER_STATS_READ_RESULTS {
  uint32_t dwNumViews = 0;
  XUSER_STATS_VIEW* pViews = nullptr;
};

// Enumerators of up to `rows` rows (1..100) of one board: from rank start_rank (1 = the best) on,
// or the page of `rows` rows holding the player (no rows when the player has no entry; the
// board's total still given). spec_count must be 1. *buffer_bytes receives the buffer size
// XEnumerate needs, *enumerator the handle. Answers 0, or kErrorInvalidParameter.
uint32_t XUserCreateStatsEnumeratorByRank(uint32_t title_id, uint32_t start_rank, uint32_t rows,
                                          uint32_t spec_count, const XUSER_STATS_SPEC* specs,
                                          uint32_t* buffer_bytes, Handle* enumerator);
uint32_t XUserCreateStatsEnumeratorByXuid(uint32_t title_id, XUID xuid, uint32_t rows,
                                          uint32_t spec_count, const XUSER_STATS_SPEC* specs,
                                          uint32_t* buffer_bytes, Handle* enumerator);

// The rows of the players (1..101) on the boards (1..5), one view per stats request in request
// order and one row per player in list order (rank 0 for a player without an entry). A null
// results or a buffer too small answers kErrorInsufficientBuffer with the size needed in
// *results_bytes.
// With an overlapped record: kErrorIoPending, completed later (item count = views); without:
// answer 0 at once. Other answers: kErrorInvalidParameter.
uint32_t XUserReadStats(uint32_t title_id, uint32_t xuid_count, const XUID* xuids,
                        uint32_t spec_count, const XUSER_STATS_SPEC* specs,
                        uint32_t* results_bytes, XUSER_STATS_READ_RESULTS* results,
                        XOVERLAPPED* overlapped);

}  // namespace zev::kernel
