#include "audio/engine/streamer.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "audio/base/audio_memory.h"
#include "runtime/kernel/files.h"
#include "tests/audio/audio_hooks.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

namespace title {
namespace {

using prismora::test::ScopedLogCapture;

TEST(StreamPool, HandsOutRoundedBlocksAndReusesFreedOnesLastFirst) {
  prismora::test::AudioPrintCapture prints;
  StreamBufferPool pool;
  uint8_t* a = pool.stream_pool_alloc(100);
  EXPECT_EQ(a, pool.arena_base());
  EXPECT_EQ(pool.arena_remaining(), StreamBufferPool::kArenaBytes - 128);
  uint8_t* b = pool.stream_pool_alloc(129);
  EXPECT_EQ(b, a + 128);
  EXPECT_EQ(pool.arena_remaining(), StreamBufferPool::kArenaBytes - 128 - 256);
  uint8_t* c = pool.stream_pool_alloc(128);
  a[5] = 7;
  pool.stream_pool_free(a, 100);
  pool.stream_pool_free(c, 128);
  EXPECT_EQ(pool.stream_pool_alloc(1), c) << "last freed, first out";
  uint8_t* again = pool.stream_pool_alloc(128);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again[5], 0) << "zero-filled";
  pool.stream_pool_free(b, 256);
  EXPECT_EQ(pool.stream_pool_alloc(StreamBufferPool::kArenaBytes), nullptr)
      << "the arena's end, whatever the free lists hold";
  for (uint32_t size = 1; size <= 33; ++size) pool.stream_pool_free(pool.stream_pool_alloc(size * 1024), size * 1024);
  EXPECT_EQ(pool.class_count(), 32u) << "a 33rd size is reported and dropped";
  EXPECT_EQ(prints.null_errors(), 0);
}

// Ordinary audio memory through hooks that remember every block freed, physical memory refused
// and counted: the pool's arena must go back as the kind it was taken as, once.
class MemoryLedger {
 public:
  MemoryLedger() {
    State().freed.clear();
    State().physical_calls = 0;
    AudioMemoryHooks hooks;
    hooks.alloc_hook = [](uint32_t size, uint32_t alignment) -> void* {
      const size_t align = alignment < 8 ? 8 : alignment;
      return std::aligned_alloc(align, (size + align - 1) / align * align);
    };
    hooks.free_hook = [](void* block) {
      {
        std::lock_guard<std::mutex> hold(State().lock);
        State().freed.push_back(block);
      }
      std::free(block);
    };
    hooks.physical_alloc_hook = [](uint32_t, uint32_t) -> void* {
      ++State().physical_calls;
      return nullptr;
    };
    hooks.physical_free_hook = [](void*) { ++State().physical_calls; };
    audio_memory_reset_hooks_for_test();
    fixed_ = audio_memory_fix_hooks(hooks);
  }
  ~MemoryLedger() { audio_memory_reset_hooks_for_test(); }
  MemoryLedger(const MemoryLedger&) = delete;
  MemoryLedger& operator=(const MemoryLedger&) = delete;

  bool fixed() const { return fixed_; }
  long frees_of(const void* block) const {
    std::lock_guard<std::mutex> hold(State().lock);
    return std::count(State().freed.begin(), State().freed.end(), block);
  }
  int physical_calls() const { return State().physical_calls.load(); }

 private:
  struct Ledger {
    std::mutex lock;
    std::vector<void*> freed;
    std::atomic<int> physical_calls{0};
  };
  static Ledger& State() {
    static Ledger ledger;
    return ledger;
  }
  bool fixed_ = false;
};

size_t PoolReports(const ScopedLogCapture& log) {
  return log.Matching({"audio fatal", "stream pool"}).size();
}

TEST(StreamPool, ReleaseFreesTheArenaAsOrdinaryMemoryOnceAndRefusesLaterUse) {
  MemoryLedger memory;
  ASSERT_TRUE(memory.fixed());
  const uint8_t* base = nullptr;
  {
    StreamBufferPool pool;
    base = pool.arena_base();
    ASSERT_NE(base, nullptr);
    uint8_t* kept = pool.stream_pool_alloc(256);
    pool.stream_pool_free(kept, 256);
    pool.stream_pool_release();
    EXPECT_EQ(pool.arena_base(), nullptr);
    EXPECT_TRUE(pool.released());
    EXPECT_EQ(memory.frees_of(base), 1);
    ScopedLogCapture log;
    EXPECT_EQ(pool.stream_pool_alloc(256), nullptr)
        << "the block on the free list lies in the freed arena";
    pool.stream_pool_free(kept, 256);
    EXPECT_EQ(pool.free_blocks(256), 1u) << "nothing is kept after the release";
    EXPECT_EQ(PoolReports(log), 2u) << log.All();
    pool.stream_pool_release();
  }
  EXPECT_EQ(memory.frees_of(base), 1) << "neither a second release nor the destructor frees again";
  EXPECT_EQ(memory.physical_calls(), 0);
}

// The streamer owns the pool: its teardown joins the worker, takes every stream's buffers back,
// then releases the arena, so nothing is given back to a released pool.
TEST(StreamPool, TheStreamerReleasesItsPoolAfterItsStreamsGaveTheirBuffersBack) {
  prismora::test::TempDir dir;
  zev::kernel::SetGameDataRoot(dir.path());
  prismora::test::WriteFile(dir / "s.bin", std::string(8192, 'x'));
  MemoryLedger memory;
  ASSERT_TRUE(memory.fixed());
  ScopedLogCapture log;
  const uint8_t* base = nullptr;
  {
    StreamObject streamer;
    ASSERT_TRUE(streamer.worker_start());
    base = streamer.pool().arena_base();
    AudioStreamDesc desc;
    desc.max_read = 1024;
    desc.block_size = 256;
    desc.initial_blocks = 2;
    desc.ring_blocks = 4;
    desc.loop_end = 8192;
    desc.file_request = streamer.stream_request_open("game:\\s.bin");
    ASSERT_GE(desc.file_request, 0);
    for (int i = 0; i < 3; ++i) {
      const int32_t slot = streamer.stream_open(desc);
      ASSERT_TRUE(streamer.stream_prepare_buffers(slot));
      ASSERT_TRUE(streamer.stream_restart(slot));
    }
    streamer.stream_service();
    EXPECT_EQ(memory.frees_of(base), 0);
  }
  EXPECT_EQ(memory.frees_of(base), 1);
  EXPECT_EQ(memory.physical_calls(), 0);
  EXPECT_EQ(PoolReports(log), 0u) << log.All();
}

// A file of n bytes whose byte i is i mod 251, so every position shows where it came from.
std::string Pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

class Streaming : public ::testing::Test {
 protected:
  void SetUp() override {
    zev::kernel::SetGameDataRoot(dir_.path());
    prismora::test::WriteFile(dir_ / "s.bin", Pattern(100000));
    StreamObject::set_streaming_enabled(true);
    ASSERT_TRUE(streamer_.worker_start());
    request_ = streamer_.stream_request_open("game:\\s.bin");
    ASSERT_GE(request_, 0);
  }
  void TearDown() override { StreamObject::set_streaming_enabled(true); }
  AudioStreamDesc Desc(uint32_t begin, uint32_t end, bool looping, uint32_t block = 256,
                       uint32_t initial = 2, uint32_t ring = 4) {
    AudioStreamDesc d;
    d.max_read = 1024;
    d.block_size = block;
    d.initial_blocks = initial;
    d.ring_blocks = ring;
    d.loop_start = begin;
    d.loop_end = end;
    d.looping = looping ? 1 : 0;
    d.file_request = request_;
    return d;
  }
  // One service pass, then the worker's read done (however long a loaded machine takes).
  void Step() {
    streamer_.stream_service();
    ASSERT_TRUE(streamer_.wait_idle(zev::kernel::kInfinite));
  }
  int32_t Started(const AudioStreamDesc& desc) {
    const int32_t slot = streamer_.stream_open(desc);
    EXPECT_GE(slot, 0);
    EXPECT_TRUE(streamer_.stream_prepare_buffers(slot));
    EXPECT_TRUE(streamer_.stream_restart(slot));
    return slot;
  }
  // Reads `count` bytes and checks they continue the file at `*at` (wrapping in [begin, end)).
  void ExpectNext(int32_t slot, uint32_t count, uint32_t* at, uint32_t begin, uint32_t end) {
    const uint8_t* p = streamer_.stream_read_block(slot, count);
    ASSERT_NE(p, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
      ASSERT_EQ(p[i], *at % 251) << "byte " << i << " of a read at file offset " << *at;
      if (++*at == end) *at = begin;
    }
  }

  prismora::test::TempDir dir_;
  prismora::test::AudioPrintCapture prints_;
  StreamObject streamer_;
  int32_t request_ = -1;
};

TEST_F(Streaming, DeliversTheFileInOrderAcrossTheRingAndTheLoop) {
  const int32_t slot = Started(Desc(1000, 1000 + 2000, true));
  EXPECT_FALSE(streamer_.stream_has_data(slot));
  const uint8_t* silent = streamer_.stream_read_block(slot, 384);
  EXPECT_EQ(silent[0], 0) << "silence before the first delivery";
  EXPECT_TRUE(streamer_.stream_flags(slot) & kStreamStarved);
  Step();
  Step();
  EXPECT_TRUE(streamer_.stream_flags(slot) & kStreamFlowing);
  EXPECT_FALSE(streamer_.stream_flags(slot) & kStreamStarted);
  uint32_t at = 1000;
  for (int i = 0; i < 40; ++i) {
    ExpectNext(slot, 384, &at, 1000, 3000);  // 384 crosses block and ring ends
    Step();
    Step();
  }
  EXPECT_GT(streamer_.stream_position(slot), 40u * 384u);
}

TEST_F(Streaming, AnIntroPlaysOnceAndTheLoopRepeatsWithoutIt) {
  AudioStreamDesc desc = Desc(1008, 1608, true);
  desc.intro_bytes = 8;  // a header in front of the looped data
  const int32_t slot = Started(desc);
  Step();
  Step();
  uint32_t at = 1000;
  for (int i = 0; i < 12; ++i) {
    ExpectNext(slot, 200, &at, 1008, 1608);  // 1000..1607, then 1008..1607 over and over
    Step();
    Step();
  }
  desc.intro_bytes = 1009;
  EXPECT_EQ(streamer_.stream_open(desc), -1) << "an intro reaching before the file";
}

TEST_F(Streaming, AWholeFetchHandsOutAllItsBytesOrNone) {
  const int32_t slot = Started(Desc(0, 8192, false, 256, 1, 4));
  Step();
  Step();
  StreamObject::set_streaming_enabled(false);
  Step();  // what the worker holds arrives; nothing more is handed over
  const uint64_t buffered = streamer_.stream_position(slot);
  ASSERT_GE(buffered, 256u);
  ASSERT_LT(buffered, 8192u);
  uint32_t at = 0;
  const uint32_t whole = static_cast<uint32_t>(buffered) / 300 * 300;
  for (uint32_t taken = 0; taken < whole; taken += 300) {
    const uint8_t* p = streamer_.stream_fetch_whole(slot, 300);
    ASSERT_TRUE(streamer_.stream_has_data(slot));
    for (uint32_t i = 0; i < 300; ++i, ++at) ASSERT_EQ(p[i], at % 251) << at;
  }
  // Fewer than 300 bytes are left: silence, starved, and nothing taken.
  const uint8_t* none = streamer_.stream_fetch_whole(slot, 300);
  EXPECT_EQ(none[0], 0);
  EXPECT_FALSE(streamer_.stream_has_data(slot));
  EXPECT_FALSE(streamer_.stream_flags(slot) & kStreamUnderrun) << "nothing was handed out incomplete";
  StreamObject::set_streaming_enabled(true);
  for (int i = 0; i < 4; ++i) Step();
  const uint8_t* next = streamer_.stream_fetch_whole(slot, 300);
  EXPECT_TRUE(streamer_.stream_has_data(slot));
  for (uint32_t i = 0; i < 300; ++i, ++at) ASSERT_EQ(next[i], at % 251) << "continues at " << at;
}

TEST_F(Streaming, ANonLoopingStreamUnderrunsThenDrains) {
  const int32_t slot = Started(Desc(0, 600, false, 256, 1, 4));
  Step();
  Step();
  uint32_t at = 0;
  ExpectNext(slot, 256, &at, 0, 600);
  const uint8_t* partial = nullptr;
  // The next block may not have arrived: a part is data, the rest silence, flagged.
  partial = streamer_.stream_read_block(slot, 512);
  if (streamer_.stream_flags(slot) & kStreamUnderrun) {
    EXPECT_EQ(partial[511], 0);
  }
  for (int i = 0; i < 6; ++i) {
    Step();
    streamer_.stream_read_block(slot, 256);
  }
  EXPECT_TRUE(streamer_.stream_flags(slot) & kStreamEnded);
  EXPECT_TRUE(streamer_.stream_is_drained(slot));
  EXPECT_FALSE(streamer_.stream_has_data(slot));
  EXPECT_EQ(streamer_.stream_read_block(slot, 256)[0], 0);
}

TEST_F(Streaming, TheQueueHoldsThirtyOneReadsAndAFullQueueWedgesNothing) {
  StreamObject::set_streaming_enabled(false);
  std::vector<int32_t> slots;
  for (int i = 0; i < 32; ++i) slots.push_back(Started(Desc(0, 4096, true, 256, 1, 4)));
  EXPECT_EQ(streamer_.queued_reads(), 31u);
  EXPECT_NE(prints_.errors().back().find("queue is full"), std::string::npos);
  Step();
  EXPECT_EQ(streamer_.queued_reads(), 31u) << "streaming off holds every job";
  StreamObject::set_streaming_enabled(true);
  for (int i = 0; i < 1000 && streamer_.queued_reads() > 0; ++i) Step();
  EXPECT_EQ(streamer_.queued_reads(), 0u);
  // The refused stream asks again when it is read, and then flows like the others.
  streamer_.stream_read_block(slots.back(), 128);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_TRUE(streamer_.stream_has_data(slots.front()));
  uint32_t at = 0;
  ExpectNext(slots.back(), 128, &at, 0, 4096);
}

TEST_F(Streaming, ResetAndCloseWaitForTheReadInFlight) {
  const int32_t slot = Started(Desc(0, 8192, true));
  streamer_.stream_service();  // handed over
  streamer_.stream_request_reset(slot);
  ASSERT_TRUE(streamer_.wait_idle(2000));
  Step();  // collected: the reset drops the data and then runs
  EXPECT_TRUE(streamer_.stream_flags(slot) & kStreamResetDone);
  EXPECT_FALSE(streamer_.stream_flags(slot) & kStreamPrepared);
  EXPECT_EQ(streamer_.stream_position(slot), 0u);
  // Prepared and restarted again, the stream starts over from its region's start.
  const uint8_t* first = streamer_.stream_fetch(slot, 64);
  EXPECT_EQ(first[0], 0);
  Step();
  Step();
  uint32_t at = 0;
  ExpectNext(slot, 64, &at, 0, 8192);
  // Closing the file request waits for the stream on it.
  streamer_.stream_request_close(request_);
  streamer_.stream_close(slot);
  EXPECT_TRUE(streamer_.request_open(request_));
  Step();
  EXPECT_EQ(streamer_.open_streams(), 0u);
  EXPECT_FALSE(streamer_.request_open(request_));
}

TEST_F(Streaming, AFileShrinkingUnderTheWorkerGivesShortReadsAndSilence) {
  const int32_t slot = Started(Desc(0, 50000, false, 1024, 2, 4));
  Step();
  Step();
  std::filesystem::resize_file(dir_ / "s.bin", 1500);
  for (int i = 0; i < 20; ++i) {
    streamer_.stream_read_block(slot, 512);
    Step();
  }
  EXPECT_TRUE(streamer_.stream_flags(slot) & kStreamShortRead);
  EXPECT_EQ(streamer_.stream_read_block(slot, 512)[100], 0) << "silence, no stale bytes";
  EXPECT_FALSE(streamer_.stream_has_data(slot));
}

TEST_F(Streaming, RefusesDescriptionsThatWouldDivideByZero) {
  struct Case {
    const char* what;
    AudioStreamDesc desc;
  } cases[] = {
      {"block 0", Desc(0, 100, true, 0)},
      {"ring 0", Desc(0, 100, true, 256, 0, 0)},
      {"ring below the first read", Desc(0, 100, true, 256, 4, 2)},
      {"empty loop", Desc(100, 100, true)},
      {"unknown request", [this] { AudioStreamDesc d = Desc(0, 100, true); d.file_request = 9; return d; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(streamer_.stream_open(c.desc), -1);
  }
  EXPECT_EQ(streamer_.open_streams(), 0u);
}

// The stop joins the worker: held to one core it would wait behind whatever holds that core.
TEST(StreamWorkerThread, RunsOnEveryCoreTheProcessMay) {
  cpu_set_t process;
  ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
  StreamWorker worker;
  ASSERT_TRUE(worker.audio_thread_start(0));
  // The worker sleeps on its wake word once started; its mask is read by its host name.
  cpu_set_t seen;
  CPU_ZERO(&seen);
  bool found = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "audio streamer") continue;
    found = sched_getaffinity(std::stoi(task.path().filename().string()), sizeof seen, &seen) == 0;
  }
  worker.stop = true;
  worker.wake();
  ASSERT_TRUE(worker.audio_thread_join(5000));
  ASSERT_TRUE(found) << "no thread named 'audio streamer'";
  EXPECT_TRUE(CPU_EQUAL(&seen, &process)) << CPU_COUNT(&seen) << " of " << CPU_COUNT(&process)
                                          << " cores";
}

// A stop and its wake may land at any moment, also just as a pass begins, before it has read
// anything: the worker must end then, not sleep through it. Without the guard that bounds an idle
// wait, a missed stop is a worker that never ends.
TEST(StreamWorkerThread, AStopLandingAsAPassBeginsEndsTheWorker) {
  StreamWorker worker;
  worker.idle_guard_ms = zev::kernel::kInfinite;
  worker.pass_hook = [](StreamWorker& w) {
    w.stop = true;
    w.wake();
  };
  ASSERT_TRUE(worker.audio_thread_start(0));
  // A guard against a hang only: a worker that saw its stop ends at once.
  const bool ended = worker.audio_thread_join(60000);
  EXPECT_TRUE(ended) << "the worker slept through its stop";
  if (!ended) {
    worker.wake();
    ASSERT_TRUE(worker.audio_thread_join(zev::kernel::kInfinite));
  }
}

TEST_F(Streaming, TheWorkerStopsWithAReadHandedOver) {
  Started(Desc(0, 4096, true));
  streamer_.stream_service();
  EXPECT_TRUE(streamer_.worker_stop(1000));
  EXPECT_FALSE(streamer_.running());
}

}  // namespace
}  // namespace title
