// The leaderboard and friends reads: rows of a board from a rank, the page of rows around a
// player, a user's friends, and the rows of given players on several boards in batches. Each
// performs the platform calls and hands its results to hooks that subclasses replace; a hook
// may use the results it receives only during its call. All run on queue A, main thread only.
#pragma once

#include <cstdint>

#include "online/online_task.h"
#include "runtime/online/friends.h"
#include "runtime/online/stats.h"

namespace title {

inline constexpr int32_t kFriendsReadMax = 100;
inline constexpr int32_t kStatsXuidsMax = 101;
inline constexpr int32_t kStatsBatchBoards = 5;

// Shared steps of the two board enumerations: create the enumerator (CreateEnumerator), read
// it once, hand the results to OnStatsRead exactly once (null when nothing was read).
class LeaderboardEnumerateTask : public OnlineTask {
 public:
  ~LeaderboardEnumerateTask() override;
  bool Step() override;
  void Finish() override;
  // Results with at least one view, or null (from Finish) when the read failed or had none.
  virtual void OnStatsRead(const zev::kernel::XUSER_STATS_READ_RESULTS* /*results*/) {}

  int32_t board;
  int32_t rows;
  HandleWord enumerator = zev::kernel::kInvalidHandleValue;
  uint8_t* buffer = nullptr;
  bool delivered = false;

 protected:
  LeaderboardEnumerateTask(const char* task_name, int32_t board_id, int32_t row_count);
  virtual uint32_t CreateEnumerator(const zev::kernel::XUSER_STATS_SPEC& spec,
                                    uint32_t* size) = 0;
};

class LeaderboardRankReadTask : public LeaderboardEnumerateTask {
 public:
  LeaderboardRankReadTask(int32_t board_id, int32_t first_rank, int32_t row_count);
  int32_t start_rank;

 protected:
  uint32_t CreateEnumerator(const zev::kernel::XUSER_STATS_SPEC& spec, uint32_t* size) override;
};

class LeaderboardAroundUserTask : public LeaderboardEnumerateTask {
 public:
  LeaderboardAroundUserTask(int32_t board_id, uint64_t xuid, int32_t row_count);
  uint64_t pivot_xuid;

 protected:
  uint32_t CreateEnumerator(const zev::kernel::XUSER_STATS_SPEC& spec, uint32_t* size) override;
};

class FriendsEnumerateTask : public OnlineTask {
 public:
  explicit FriendsEnumerateTask(int32_t user_index);
  ~FriendsEnumerateTask() override;
  bool Step() override;
  void Finish() override;
  // The friend records and their count, or null and 0 (from Finish) on failure or no friends.
  virtual void OnFriendsEnumerated(const zev::kernel::XONLINE_FRIEND* /*friends*/,
                                   int32_t /*count*/) {}

  int32_t user;
  HandleWord enumerator = zev::kernel::kInvalidHandleValue;
  uint8_t* buffer = nullptr;
  bool delivered = false;
};

// Reads the rows of the players GetXuids gives (at most 101) on the boards, five boards per
// platform call; every completed call goes to OnStatsRead before the next starts, and
// OnReadDone comes last, once.
class FriendsStatsReadTask : public OnlineTask {
 public:
  // board_ids: 1 to 6 leaderboard ids.
  FriendsStatsReadTask(const int32_t* board_ids, int32_t count);
  ~FriendsStatsReadTask() override;
  bool Step() override;
  void Finish() override;
  // Fills buffer with up to capacity XUIDs; the count (0 or less ends the read).
  virtual int32_t GetXuids(uint64_t* /*buffer*/, int32_t /*capacity*/) { return 0; }
  virtual void OnStatsRead(const zev::kernel::XUSER_STATS_READ_RESULTS* /*results*/) {}
  virtual void OnReadDone(bool /*delivered*/) {}

  int32_t spec_count;
  zev::kernel::XUSER_STATS_SPEC* specs;
  uint64_t xuids[kStatsXuidsMax] = {};
  int32_t xuid_count = 0;
  uint32_t results_size = 0;
  HandleWord enumerator = zev::kernel::kInvalidHandleValue;
  uint8_t* results = nullptr;
  bool delivered = false;
  bool read_pending = false;

 private:
  bool start_batch(int32_t offset, int32_t remaining);
};

}  // namespace title
