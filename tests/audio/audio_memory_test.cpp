#include "audio/base/audio_memory.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/audio_thread.h"
#include "runtime/kernel/kernel_types.h"
#include "tests/support/await_event.h"
#include "tests/support/log_capture.h"

namespace title {
namespace {

TEST(AudioMemory, RequestRoundingTable) {
  // The header below a block holds a host pointer, so every request is 4 bytes more than a
  // 32-bit header would need.
  struct Case {
    uint32_t size, alignment, request;
  };
  for (const Case& c : {Case{100, 16, 128}, Case{100, 1, 109}, Case{100, 256, 256},
                        Case{100, 0, 109}, Case{0xFFFFFF00u, 128, 0}}) {
    EXPECT_EQ(audio_mem_request_bytes(c.size, c.alignment), c.request)
        << c.size << " bytes at " << c.alignment;
  }
}

TEST(AudioMemory, PageSizeTable) {
  EXPECT_EQ(audio_physical_protection(65535), kPageProtect4Kb);
  EXPECT_EQ(audio_physical_protection(65536), kPageProtect64Kb);
  EXPECT_EQ(audio_physical_protection(16777215), kPageProtect64Kb);
  EXPECT_EQ(audio_physical_protection(16777216), kPageProtect16Mb);
}

TEST(AudioMemory, BlocksAreAlignedAndFreedThroughTheirHeader) {
  for (uint32_t alignment : {1u, 4u, 16u, 128u, 256u}) {
    for (bool physical : {false, true}) {
      auto* block = static_cast<uint8_t*>(audio_mem_alloc(100, alignment, physical));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % std::min(alignment, 128u), 0u) << alignment;
      std::memset(block, 0xAB, 100);  // the whole block is usable (ASan checks)
      audio_mem_free(block, physical);
    }
  }
  EXPECT_EQ(audio_mem_alloc(0xFFFFFFFFu, 16, false), nullptr);
}

TEST(AudioBlockKernels, AddAndScaledAddMayWriteOverAnInput) {
  alignas(128) float a[256], b[256], d[256];
  for (int i = 0; i < 256; ++i) {
    a[i] = static_cast<float>(i);
    b[i] = 1.0f;
  }
  audio_block_add(a, a, b);
  EXPECT_EQ(a[10], 11.0f);
  const float gain = 0.5f;
  audio_block_madd(d, a, b, &gain);
  EXPECT_EQ(d[10], 11.5f);
  audio_block_copy(b, d);
  EXPECT_EQ(b[255], 256.5f);
}

// The largest magnitude's bits, wherever in the run it lies (the four-at-a-time part or the
// tail), whatever its sign; a NaN or an infinity above every finite magnitude.
TEST(AudioBlockKernels, PeakBitsAreTheLargestMagnitudesBits) {
  struct Case {
    const char* what;
    uint32_t count, at;
    float value, elsewhere;
    float expected;  // the magnitude read back from the bits; NaN: above the infinity's bits
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"nothing", 0, 0, 1.0f, 0.0f, 0.0f},
      {"+0.0 and -0.0 read as silence", 256, 7, -0.0f, 0.0f, 0.0f},
      {"a denormal among zeros", 256, 200, -1e-42f, -0.0f, 1e-42f},
      {"a negative peak in the vector part", 256, 3, -0.75f, 0.5f, 0.75f},
      {"a peak in the tail", 267, 266, 0.9f, -0.25f, 0.9f},
      {"a tail of three", 3, 1, -2.0f, 1.0f, 2.0f},
      {"an infinity", 256, 100, -inf, 8.0f, inf},
      {"a NaN", 267, 260, std::nanf(""), -inf, std::nanf("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> samples(c.count + 1, c.elsewhere);
    samples[c.count] = 1e30f;  // past the run: never read
    if (c.count) samples[c.at] = c.value;
    const uint32_t bits = audio_peak_bits(samples.data(), c.count);
    if (std::isnan(c.expected)) {
      EXPECT_GT(bits, kAudioInfinityBits);
    } else {
      EXPECT_EQ(std::bit_cast<float>(bits), c.expected);
      EXPECT_EQ(bits >> 31, 0u) << "the sign is cleared";
    }
  }
}

class Probe final : public AudioThread {
 public:
  Probe() : AudioThread(64, 2, 5) {}
  // run() is short: the owner waits for it however busy the machine (a join given up would let
  // the thread run on an object already gone).
  ~Probe() override { audio_thread_join(zev::kernel::kInfinite); }
  std::atomic<bool> ran{false};
  std::atomic<uint32_t> parameter{0};
  std::atomic<int> cpu{-1};  // where run() found itself

 protected:
  void run(uint32_t p) override {
    cpu = sched_getcpu();
    parameter = p;
    ran = true;
  }
};

TEST(AudioThreadObject, AThreadAskingForHardwareThreadFiveAtPriorityTwoRuns) {
  Probe probe;
  ASSERT_TRUE(probe.audio_thread_start(42));
  EXPECT_FALSE(probe.audio_thread_start(1)) << "a started thread is not started again";
  ASSERT_TRUE(probe.audio_thread_join(zev::kernel::kInfinite));
  EXPECT_TRUE(probe.ran);
  EXPECT_EQ(probe.parameter, 42u);
  EXPECT_EQ(probe.hardware_thread(), 5u);
  EXPECT_EQ(probe.priority(), 2);
}

// Hardware thread 5 does not exist on a two-core machine: the pin falls onto one of the cores
// there are and the thread still runs. The process is held to two cores for the test (threads
// inherit the creator's mask), then given its mask back.
TEST(AudioThreadObject, OnTwoCoresAThreadAskingForHardwareThreadFiveRunsOnOneOfThem) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  std::vector<int> two;
  for (int c = 0; c < CPU_SETSIZE && two.size() < 2; ++c) {
    if (CPU_ISSET(c, &original)) two.push_back(c);
  }
  if (two.size() < 2) GTEST_SKIP() << "fewer than two cores to run on";
  cpu_set_t held;
  CPU_ZERO(&held);
  for (int c : two) CPU_SET(c, &held);
  ASSERT_EQ(sched_setaffinity(0, sizeof held, &held), 0);
  {
    Probe probe;
    const bool started = probe.audio_thread_start(7);
    const bool joined = started && probe.audio_thread_join(zev::kernel::kInfinite);
    sched_setaffinity(0, sizeof original, &original);
    ASSERT_TRUE(joined);
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(probe.cpu, two[5 % 2]) << "pinned to the second of the two cores";
  }
}

// A thread its owner forgot to stop: it runs on until the test lets it go. Its run() reads
// nothing of its object, which is destroyed under it.
std::atomic<bool> g_forgotten_running{false};
std::atomic<bool> g_forgotten_go{false};
class Forgotten final : public AudioThread {
 protected:
  void run(uint32_t) override {
    g_forgotten_running = true;
    while (!g_forgotten_go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const char* thread_name() const override { return "forgotten thread"; }
};

// The thread reads its object until run() returns, so the destructor may not return while the
// thread runs, however long its owner forgot it: it says so in the log, by the name the thread
// was started with (the derived class that gave it is destroyed by then), and waits on. Either
// that line or the destructor's return comes, so the test waits for whichever does.
TEST(AudioThreadObject, TheDestructorWaitsForAThreadItsOwnerForgotToStop) {
  prismora::test::ScopedLogCapture log;
  g_forgotten_running = false;
  g_forgotten_go = false;
  std::atomic<bool> destroyed{false};
  // Storage to the process's end: a thread let go of too early touches no freed memory.
  alignas(Forgotten) static unsigned char storage[sizeof(Forgotten)];
  auto* thread = new (storage) Forgotten;
  ASSERT_TRUE(thread->audio_thread_start(0));
  // Inside run() before its object goes: a thread not yet there would find run() gone with the
  // derived class (an owner that may destroy a starting thread joins in its own destructor).
  ASSERT_TRUE(prismora::test::Await([] { return g_forgotten_running.load(); }));
  std::thread owner([&] {
    thread->~Forgotten();
    destroyed = true;
  });
  const auto waiting = [&] { return !log.Matching({"still runs", "waiting"}).empty(); };
  ASSERT_TRUE(prismora::test::Await([&] { return destroyed || waiting(); }));
  EXPECT_FALSE(destroyed) << "the destructor returned while its thread ran";
  g_forgotten_go = true;
  owner.join();
  EXPECT_TRUE(waiting()) << log.All();
  EXPECT_EQ(log.Matching({"forgotten thread still runs"}).size(), 1u) << log.All();
}

// An owner that forgot the stop lets the thread's run() return while its object is destroyed:
// from then on the thread calls nothing of it. An end-of-thread call through the object would
// reach this class while its destructor runs.
std::atomic<pid_t> g_ending_thread{0};
std::atomic<bool> g_ending_go{false};
std::atomic<bool> g_ending_called{false};
bool ThreadAlive(pid_t thread) {
  return std::filesystem::exists("/proc/self/task/" + std::to_string(thread));
}
class EndsInItsDestructor final : public AudioThread {
 public:
  // Lets run() return, then waits until the thread has ended or called back into the object.
  ~EndsInItsDestructor() override {
    g_ending_go = true;
    EXPECT_TRUE(prismora::test::Await(
        [] { return g_ending_called.load() || !ThreadAlive(g_ending_thread.load()); }));
  }
  // What the thread would reach, were it to call into its object at its end.
  uint32_t end() {
    g_ending_called = true;
    return 0;
  }

 protected:
  void run(uint32_t) override {
    g_ending_thread = gettid();
    while (!g_ending_go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST(AudioThreadObject, AThreadCallsNothingOfItsObjectOnceRunReturns) {
  g_ending_thread = 0;
  g_ending_go = false;
  g_ending_called = false;
  alignas(EndsInItsDestructor) static unsigned char storage[sizeof(EndsInItsDestructor)];
  auto* thread = new (storage) EndsInItsDestructor;
  ASSERT_TRUE(thread->audio_thread_start(0));
  ASSERT_TRUE(prismora::test::Await([] { return g_ending_thread.load() != 0; }));
  thread->~EndsInItsDestructor();
  EXPECT_FALSE(g_ending_called) << "the thread called its object's end while it was destroyed";
}

}  // namespace
}  // namespace title
