/*
 * Runs leaderboard and friends reads as step machines: a first step starts an overlapped platform
 * call, a later one hands the filled buffer to a virtual hook. Each task owns its buffer and frees
 * it in its destructor, so the memory outlasts the pending call and the hook. Finish closes the
 * enumerator and, if nothing was delivered, calls the hook with null, so a subclass hears of a
 * failure too. The friends' stats read differs in looping over batches, with the step number as
 * its position in the board list.
 */
#include "online/read_tasks.h"

#include <algorithm>
#include <new>

#include "online/online_log.h"
#include "runtime/online/enumerate.h"

namespace title {

namespace k = zev::kernel;

namespace {

constexpr const char* kRankReadName = "LeaderboardRankReadTask";
constexpr const char* kAroundReadName = "LeaderboardAroundUserTask";
constexpr const char* kFriendsReadName = "FriendsEnumerateTask";
constexpr const char* kFriendsStatsName = "FriendsStatsReadTask";

// Starts the one enumeration of a task: buffer of the size asked for, then XEnumerate on the
// task's record. False (the task ends) unless the call is pending.
bool enumerate_once(OnlineTask* task, HandleWord enumerator, uint32_t size, uint8_t** buffer) {
  *buffer = new (std::nothrow) uint8_t[size];
  // The buffer is already stored in the task at this point, so its destructor frees it on the
  // failing returns below as well.
  if (*buffer == nullptr) return false;
  if (k::XEnumerate(enumerator, *buffer, size, nullptr, &task->overlapped) != k::kErrorIoPending) {
    return false;
  }
  ++task->step;
  return true;
}

// The handle is reset once handed over, so a second call does nothing and the same handle is not
// closed twice.
void close_enumerator(HandleWord* enumerator) {
  if (*enumerator == k::kInvalidHandleValue) return;
  handle_close_deferred(*enumerator);
  *enumerator = k::kInvalidHandleValue;
}

const k::XUSER_STATS_READ_RESULTS* as_results(const uint8_t* buffer) {
  return reinterpret_cast<const k::XUSER_STATS_READ_RESULTS*>(buffer);
}

}  // namespace

// ---- board enumerations ----

LeaderboardEnumerateTask::LeaderboardEnumerateTask(const char* task_name, int32_t board_id,
                                                   int32_t row_count)
    : OnlineTask(task_name), board(board_id), rows(row_count) {}

LeaderboardEnumerateTask::~LeaderboardEnumerateTask() { delete[] buffer; }

bool LeaderboardEnumerateTask::Step() {
  switch (step) {
    case 0: {
      k::XUSER_STATS_SPEC spec;
      spec.dwViewId = static_cast<uint32_t>(board);
      spec.dwNumColumnIds = 0;
      uint32_t size = 0;
      // Zero means created. A failure ends the task here, and Finish then finds no handle to close
      // and reports null.
      if (CreateEnumerator(spec, &size) != 0) return false;
      return enumerate_once(this, enumerator, size, &buffer);
    }
    case 1:
      if (as_results(buffer)->dwNumViews != 0) {
        // Set before the hook runs, so that Finish does not call it a second time with null.
        delivered = true;
        OnStatsRead(as_results(buffer));
      }
      return false;
    default:
      return false;
  }
}

// The null report is made here and not in the destructor: by then the subclass part is gone, and a
// virtual call would no longer reach its hook.
void LeaderboardEnumerateTask::Finish() {
  close_enumerator(&enumerator);
  if (!delivered) OnStatsRead(nullptr);
}

LeaderboardRankReadTask::LeaderboardRankReadTask(int32_t board_id, int32_t first_rank,
                                                 int32_t row_count)
    : LeaderboardEnumerateTask(kRankReadName, board_id, row_count), start_rank(first_rank) {}

uint32_t LeaderboardRankReadTask::CreateEnumerator(const k::XUSER_STATS_SPEC& spec,
                                                   uint32_t* size) {
  return k::XUserCreateStatsEnumeratorByRank(0, static_cast<uint32_t>(start_rank),
                                             static_cast<uint32_t>(rows), 1, &spec, size,
                                             &enumerator);
}

LeaderboardAroundUserTask::LeaderboardAroundUserTask(int32_t board_id, uint64_t xuid,
                                                     int32_t row_count)
    : LeaderboardEnumerateTask(kAroundReadName, board_id, row_count), pivot_xuid(xuid) {}

uint32_t LeaderboardAroundUserTask::CreateEnumerator(const k::XUSER_STATS_SPEC& spec,
                                                     uint32_t* size) {
  return k::XUserCreateStatsEnumeratorByXuid(0, pivot_xuid, static_cast<uint32_t>(rows), 1, &spec,
                                             size, &enumerator);
}

// ---- friends ----

FriendsEnumerateTask::FriendsEnumerateTask(int32_t user_index)
    : OnlineTask(kFriendsReadName), user(user_index) {}

FriendsEnumerateTask::~FriendsEnumerateTask() { delete[] buffer; }

bool FriendsEnumerateTask::Step() {
  switch (step) {
    case 0: {
      uint32_t size = 0;
      if (k::XFriendsCreateEnumerator(static_cast<uint32_t>(user), 0, kFriendsReadMax, &size,
                                      &enumerator) != 0) {
        return false;
      }
      return enumerate_once(this, enumerator, size, &buffer);
    }
    case 1: {
      uint32_t items = 0;
      // The item count comes from the overlapped record, because the XEnumerate call was given no
      // count pointer. Zero friends is treated like a failure: delivered stays false and Finish
      // reports null and 0.
      if (k::XGetOverlappedResult(&overlapped, &items, 0) == 0 && items != 0) {
        delivered = true;
        // The service never gives more than asked; a count above it is held to it.
        OnFriendsEnumerated(reinterpret_cast<const k::XONLINE_FRIEND*>(buffer),
                            std::min<int32_t>(static_cast<int32_t>(items), kFriendsReadMax));
      }
      return false;
    }
    default:
      return false;
  }
}

void FriendsEnumerateTask::Finish() {
  close_enumerator(&enumerator);
  if (!delivered) OnFriendsEnumerated(nullptr, 0);
}

// ---- friends' stats ----

FriendsStatsReadTask::FriendsStatsReadTask(const int32_t* board_ids, int32_t count)
    : OnlineTask(kFriendsStatsName), spec_count(count) {
  // A negative count is held to 0 for the allocation, and the loop below then copies nothing. The
  // ids are copied, so the caller's array is needed only during the constructor.
  specs = new (std::nothrow) k::XUSER_STATS_SPEC[static_cast<size_t>(std::max(count, 0))];
  if (specs == nullptr) spec_count = 0;
  for (int32_t i = 0; i < spec_count; ++i) {
    specs[i] = k::XUSER_STATS_SPEC{};
    specs[i].dwViewId = static_cast<uint32_t>(board_ids[i]);
    specs[i].dwNumColumnIds = 0;
  }
}

FriendsStatsReadTask::~FriendsStatsReadTask() {
  delete[] specs;
  delete[] results;
}

// From step 1 on, step - 1 is the index of the next board to ask for. With 6 boards and full
// answers, step 1 asks for boards 0 to 4; five views move it to step 6, offset 5, which asks for
// the last one; one more view gives step 7, nothing remains and the task ends.
bool FriendsStatsReadTask::Step() {
  if (step == 0) {
    // The hook's count is held to the capacity, since it is passed to the platform as the length
    // of xuids.
    xuid_count = std::min(GetXuids(xuids, kStatsXuidsMax), kStatsXuidsMax);
    if (xuid_count <= 0) return false;
    step = 1;
  }
  for (;;) {
    const int32_t offset = static_cast<int32_t>(step) - 1;
    const int32_t remaining = spec_count - offset;
    if (remaining <= 0) return false;
    // read_pending tells the two visits apart: false means the batch at this offset has yet to
    // start, true means its results are in the buffer.
    if (!read_pending) return start_batch(offset, remaining);
    const uint32_t views = as_results(results)->dwNumViews;
    // An empty answer would not advance the step, so the task ends here. Clearing delivered makes
    // Finish send a closing null and false, even after earlier batches arrived.
    if (views == 0) {
      delivered = false;
      return false;
    }
    delivered = true;
    OnStatsRead(as_results(results));
    read_pending = false;
    // A batch answers at most the boards it asked for.
    step += std::min<uint32_t>(views, static_cast<uint32_t>(std::min(remaining, kStatsBatchBoards)));
    // Freed before the loop goes round, because start_batch overwrites the pointer with a new
    // allocation.
    delete[] results;
    results = nullptr;
    results_size = 0;
  }
}

// Asks twice: the first call has no buffer and must answer that it is too small, which yields the
// size; the second fills a buffer of that size asynchronously. The specs and XUIDs passed are
// members of the task, so they stay valid while the call is pending.
bool FriendsStatsReadTask::start_batch(int32_t offset, int32_t remaining) {
  const auto batch = static_cast<uint32_t>(std::min(remaining, kStatsBatchBoards));
  const auto n = static_cast<uint32_t>(xuid_count);
  results_size = 0;
  if (k::XUserReadStats(0, n, xuids, batch, &specs[offset], &results_size, nullptr, nullptr) !=
      k::kErrorInsufficientBuffer) {
    return false;
  }
  results = new (std::nothrow) uint8_t[results_size];
  if (results == nullptr) return false;
  if (k::XUserReadStats(0, n, xuids, batch, &specs[offset], &results_size,
                        reinterpret_cast<k::XUSER_STATS_READ_RESULTS*>(results),
                        &overlapped) != k::kErrorIoPending) {
    return false;
  }
  read_pending = true;
  return true;
}

// The order matters to subclasses: a null result, if there is one, arrives before OnReadDone.
void FriendsStatsReadTask::Finish() {
  close_enumerator(&enumerator);
  if (!delivered) OnStatsRead(nullptr);
  OnReadDone(delivered);
}

}  // namespace title
