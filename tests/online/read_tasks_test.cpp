// The leaderboard and friends reads: each hook is called exactly once with results or with none,
// and the friends' stats read takes five boards per call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/read_tasks.h"
#include "tests/online/board_fixture.h"

namespace read_tasks_test {

namespace k = zev::kernel;
using prismora::test::BoardFixture;

// What the hooks saw: one word per call.
std::vector<std::string> calls;

// Writes down what the read tasks hand to their hooks, as words in one shared list, and compares
// that list with the expected one. Each small subclass overrides the hooks of one task; a test
// submits it to the task queue, lets Settle() run it, and then reads the list. Because the whole
// list is compared, a hook called twice or not at all fails the test just as a wrong result does.
// The list is global and has to be cleared before each submit.
class RankRead : public title::LeaderboardRankReadTask {
 public:
  using LeaderboardRankReadTask::LeaderboardRankReadTask;
  void OnStatsRead(const k::XUSER_STATS_READ_RESULTS* r) override {
    calls.push_back(r == nullptr ? "null"
                                 : "rows " + std::to_string(r->pViews[0].dwNumRows) + " of " +
                                       std::to_string(r->pViews[0].dwTotalViewRows));
  }
};

class FriendsRead : public title::FriendsEnumerateTask {
 public:
  using FriendsEnumerateTask::FriendsEnumerateTask;
  // The count is logged beside the null as well, so a hook given no friends but a non-zero count
  // would be noticed.
  void OnFriendsEnumerated(const k::XONLINE_FRIEND* f, int32_t n) override {
    calls.push_back(f == nullptr ? "null " + std::to_string(n) : "friends " + std::to_string(n));
  }
};

class StatsRead : public title::FriendsStatsReadTask {
 public:
  // The task owns its copy of the players, which GetXuids reads later, when the queue runs the
  // task.
  StatsRead(const int32_t* ids, int32_t n, std::vector<uint64_t> players)
      : FriendsStatsReadTask(ids, n), players_(std::move(players)) {}
  // Fills at most the capacity given and returns how many were written; a return of 0 makes the
  // task end without reading.
  int32_t GetXuids(uint64_t* buffer, int32_t capacity) override {
    const auto n = std::min<int32_t>(static_cast<int32_t>(players_.size()), capacity);
    std::copy_n(players_.begin(), n, buffer);
    return n;
  }
  void OnStatsRead(const k::XUSER_STATS_READ_RESULTS* r) override {
    if (r == nullptr) {
      calls.push_back("null");
      return;
    }
    std::string views = "views";
    // The view ids are logged in the order delivered, which shows how the boards were split over
    // the calls.
    for (uint32_t v = 0; v < r->dwNumViews; ++v) views += " " + std::to_string(r->pViews[v].dwViewId);
    calls.push_back(views);
  }
  // Comes last in every expected list, with true only when the reads delivered their results.
  void OnReadDone(bool delivered) override {
    calls.push_back(delivered ? "done true" : "done false");
  }

 private:
  std::vector<uint64_t> players_;
};

TEST(ReadTasks, ARankReadHandsItsRowsOverOnceOrNothingOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> faults;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the rows of the board", {}, {"rows 2 of 2"}},
      {"a refused enumerator", {}, {}},  // filled below
      {"a failed enumeration", {"XEnumerate=-2147467259"}, {"null"}},
      {"an enumeration refused at once", {"XEnumerate=87"}, {"null"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture f;
    f.service.service->scores().WriteRating(2, 0xA1, "A", 5);
    f.service.service->scores().WriteRating(2, 0xB2, "B", 9);
    // Faults are set after the ratings are written and before the submit, so they meet only the
    // read under test.
    f.service.service->SetFaults(c.faults);
    calls.clear();
    // A board outside 0..5 makes the enumerator's creation fail.
    const bool refused = std::string(c.what) == "a refused enumerator";
    // Board 9 stands in for 2 in the refused case, so the creation fails there without an injected
    // fault.
    title::task_queue_submit(new RankRead(refused ? 9 : 2, 1, 10));
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(calls, refused ? std::vector<std::string>{"null"} : c.expected);
    // Checked in every case, because the failing paths have to close their enumerator too.
    EXPECT_EQ(f.HandlesLeft(), 0u) << "the enumerator is closed";
  }
}

TEST(ReadTasks, AFriendsReadWithoutFriendsHandsOverNothing) {
  BoardFixture f;
  calls.clear();
  // The only profile at this point is the user's own, which is not its own friend, so the
  // enumeration finds nobody.
  title::task_queue_submit(new FriendsRead(0));
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(calls, (std::vector<std::string>{"null 0"}));
  f.service.service->CreateProfile("Pal", true);
  f.service.service->CreateProfile("Mate", true);
  calls.clear();
  title::task_queue_submit(new FriendsRead(0));
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(calls, (std::vector<std::string>{"friends 2"}));
}

TEST(ReadTasks, AStatsReadTakesFiveBoardsPerCallAndEndsWithItsDone) {
  // Ids in the view's board order, which is why 4 comes before 3 in the expected words.
  const int32_t six[] = {0, 1, 2, 4, 3, 5};
  struct Case {
    const char* what;
    int32_t boards;
    std::vector<uint64_t> players;
    std::vector<std::string> faults;
    std::vector<std::string> expected;
  };
  // Six boards take two calls, 5 + 1, and the hook runs once for each, followed by a single done.
  // When a read fails, one null is handed over, the remaining boards are not tried, and done says
  // false.
  const Case cases[] = {
      {"six boards: five, then one", 6, {0xA1}, {}, {"views 0 1 2 4 3", "views 5", "done true"}},
      {"one board", 1, {0xA1, 0xB2}, {}, {"views 0", "done true"}},
      {"no players: nothing is read", 6, {}, {}, {"null", "done false"}},
      {"the read fails", 6, {0xA1}, {"XUserReadStats=-2147467259"}, {"null", "done false"}},
      {"the read is refused at once", 1, {0xA1}, {"XUserReadStats=87"}, {"null", "done false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture f;
    calls.clear();
    f.service.service->SetFaults(c.faults);
    title::task_queue_submit(new StatsRead(six, c.boards, c.players));
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(calls, c.expected);
  }
}

}  // namespace read_tasks_test
