// The pieces of the title's start that run without a device: the seed, the cell grids and the
// music-player poll thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/music_player.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"
#include "tests/support/log_capture.h"
#include "objects/cell_grids.h"
#include "flow/game_main.h"
#include "flow/music_control.h"

namespace title {
namespace {

TEST(GameSeed, IsOddForEveryTickCount) {
  const struct {
    uint32_t ticks;
    uint32_t seed;
  } cases[] = {
      {0u, 1u},                    // the first tick
      {0x80000000u, 1u},           // doubling wraps
      {0xFFFFFFFFu, 0xFFFFFFFFu},  // the last tick before the count wraps
      {12345u, 24691u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(game_seed_from_ticks(c.ticks), c.seed);
  }
}

// ---- Cell grids ----

void ExpectEmptyHeads(const CellGridNode* heads, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_NE(heads, nullptr);
  int bad = 0;
  for (int32_t i = 0; i < kCellGridCells; ++i) {
    const CellGridNode& head = heads[i];
    if (head.owner != nullptr || head.next != &head || head.prev != &head || head.cell != -1) ++bad;
  }
  EXPECT_EQ(bad, 0) << "heads that are not empty lists";
}

class CellGrids : public ::testing::Test {
 protected:
  void TearDown() override { cell_grids_release(); }
};

TEST_F(CellGrids, EachHoldsEmptyHeadsAndASecondRunReleasesTheFirstBlocks) {
  ASSERT_TRUE(cell_grids_create());
  // Dirty a head so the second run must rewrite it.
  entity_cell_grid[5].owner = &entity_cell_grid[6];
  entity_cell_grid[5].cell = 5;

  ASSERT_TRUE(cell_grids_create());
  ExpectEmptyHeads(entity_cell_grid, "entity");
  ExpectEmptyHeads(bullet_cell_grid, "bullet");
  ExpectEmptyHeads(kill_marker_cell_grid, "kill marker");
  // The first blocks went back (the leak checker of a sanitizer run sees it); the three grids
  // never share a block.
  EXPECT_NE(entity_cell_grid, bullet_cell_grid);
  EXPECT_NE(bullet_cell_grid, kill_marker_cell_grid);
}

// Counting allocator: fails the nth block; releases are counted so none is freed twice.
std::atomic<int> g_allocations{0};
std::atomic<int> g_releases{0};
int g_fail_at = 0;
void* CountingAllocate(size_t bytes) {
  if (++g_allocations == g_fail_at) return nullptr;
  return ::operator new(bytes, std::nothrow);
}
void CountingRelease(void* block) {
  ++g_releases;
  ::operator delete(block);
}

TEST_F(CellGrids, AFailedBlockLeavesThatGridNullWithALogLineNamingIt) {
  const struct {
    int fail_at;
    const char* name;
    int built;  // grids built before the failure
  } cases[] = {
      {1, "entity", 0},
      {2, "bullet", 1},
      {3, "kill marker", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cell_grids_release();
    g_allocations = 0;
    g_releases = 0;
    g_fail_at = c.fail_at;
    prismora::test::ScopedLogCapture log;
    EXPECT_FALSE(cell_grids_create_with(CountingAllocate, CountingRelease));
    EXPECT_EQ(log.Matching({"[critical]", std::string("the ") + c.name + " cell grid"}).size(), 1u)
        << log.All();
    CellGridNode* const grids[] = {entity_cell_grid, bullet_cell_grid, kill_marker_cell_grid};
    for (int g = 0; g < 3; ++g) {
      if (g < c.built) {
        ExpectEmptyHeads(grids[g], "built before the failure");
      } else {
        EXPECT_EQ(grids[g], nullptr) << "grid " << g;
      }
    }
    cell_grids_release();
    EXPECT_EQ(g_releases.load(), c.built) << "every block taken is released once";
  }
}

TEST_F(CellGrids, BlocksAreReleasedByTheRoutineThatMatchesTheirAllocation) {
  g_fail_at = 0;
  g_releases = 0;
  ASSERT_TRUE(cell_grids_create_with(CountingAllocate, CountingRelease));
  // A later run with the ordinary allocator releases the counted blocks through their own release.
  ASSERT_TRUE(cell_grids_create());
  EXPECT_EQ(g_releases.load(), 3);
}

// ---- Music-player poll thread ----

class MusicControl : public ::testing::Test {
 protected:
  void TearDown() override {
    music_control_thread_stop();
    ::cvars::music_player_query_fails = false;
    title_music_control.store(1);
  }
};

// A stretch the tests look at the word over: a poll of the old clock's period.
constexpr uint32_t kPollWhileMs = 20;

// Waits (with a generous bound that only guards against a hang) until the word holds `value`.
bool WaitForWord(int32_t value, std::chrono::milliseconds* took) {
  const auto start = std::chrono::steady_clock::now();
  while (title_music_control.load() != value) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
    std::this_thread::yield();
  }
  *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return true;
}

TEST_F(MusicControl, AFailedQueryCountsAsTheTitleInControl) {
  // The failing query writes 0 into its reply; only a poll that discards it ends with 1.
  ::cvars::music_player_query_fails = true;
  title_music_control.store(0);
  ASSERT_TRUE(music_control_thread_start());
  std::chrono::milliseconds took{};
  ASSERT_TRUE(WaitForWord(1, &took));
  RecordProperty("word_set_after_ms", static_cast<int>(took.count()));
  // The word stays 1 over further polls, read here on another thread while the poll writes it.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollWhileMs));
    EXPECT_EQ(title_music_control.load(), 1);
  }
}

TEST_F(MusicControl, ThePollRestoresTheWordAfterItWasChanged) {
  ASSERT_TRUE(music_control_thread_start());
  std::chrono::milliseconds took{};
  ASSERT_TRUE(WaitForWord(1, &took));
  title_music_control.store(0);  // a stale value: the next poll overwrites it
  ASSERT_TRUE(WaitForWord(1, &took));
}

zev::kernel::Handle RefuseThread(const void*, uint32_t, zev::kernel::ThreadEntry, void*, uint32_t,
                                 uint32_t*) {
  return zev::kernel::kNullHandle;
}

TEST_F(MusicControl, AThreadThatCannotBeStartedIsLoggedAndTheWordKeepsItsValue) {
  title_music_control.store(0);
  prismora::test::ScopedLogCapture log;
  EXPECT_FALSE(music_control_thread_start(RefuseThread));
  EXPECT_EQ(log.Matching({"[error]", "music-player poll thread could not be started"}).size(), 1u)
      << log.All();
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kPollWhileMs));
  EXPECT_EQ(title_music_control.load(), 0) << "nothing polls";
  music_control_thread_stop();  // nothing runs: returns at once
}

TEST_F(MusicControl, StopsOnTheOrderlyPathAndCanStartAgain) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(music_control_thread_start());
    music_control_thread_stop();
    title_music_control.store(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kPollWhileMs));
    EXPECT_EQ(title_music_control.load(), 0) << "no poll after the stop";
  }
}
// A poll thread held off its core (here: held before its first step, as a machine kept busy would
// hold it): the stop gives up within its limit, a start meanwhile keeps the old thread instead of
// starting a second beside it, and once let run the old thread polls on and a later stop ends it.
std::atomic<uint32_t> g_release{0};
std::atomic<uint32_t> g_threads_made{0};
zev::kernel::Handle HeldThread(const void*, uint32_t, zev::kernel::ThreadEntry entry, void*,
                               uint32_t, uint32_t*) {
  g_threads_made.fetch_add(1);
  return zev::kernel::CreateThread(
      nullptr, 0,
      [](void* entry_address) -> uint32_t {
        while (g_release.load() == 0) zev::kernel::WaitOnAddress(&g_release, 0, zev::kernel::kInfinite);
        return reinterpret_cast<zev::kernel::ThreadEntry>(entry_address)(nullptr);
      },
      reinterpret_cast<void*>(entry), 0, nullptr);
}

TEST_F(MusicControl, AStarvedThreadsStopGivesUpInTimeAndALaterStartKeepsIt) {
  g_release = 0;
  g_threads_made = 0;
  ASSERT_TRUE(music_control_thread_start(HeldThread));
  {
    prismora::test::ScopedLogCapture log;
    EXPECT_FALSE(music_control_thread_stop(50)) << "the held thread cannot have left";
    EXPECT_EQ(log.Matching({"[warn", "poll thread did not stop within 50 ms"}).size(), 1u)
        << log.All();
  }
  EXPECT_TRUE(music_control_thread_start(HeldThread));
  EXPECT_EQ(g_threads_made.load(), 1u) << "a second poll thread beside the one still running";
  title_music_control.store(0);
  g_release = 1;
  zev::kernel::WakeByAddressAll(&g_release);
  std::chrono::milliseconds took{};
  ASSERT_TRUE(WaitForWord(1, &took)) << "the kept thread polls";
  EXPECT_TRUE(music_control_thread_stop());
  title_music_control.store(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kPollWhileMs));
  EXPECT_EQ(title_music_control.load(), 0) << "no poll after the stop";
}

}  // namespace
}  // namespace title
