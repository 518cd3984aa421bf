#include "foundation/sync_wrappers.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace title {
namespace {

namespace k = zev::kernel;

// A mutex and a condition variable over it, closed again at the end of the test.
struct CondVarFixture {
  HandleWord mutex = 0;
  CondVar cv;
  CondVarFixture() {
    EXPECT_TRUE(mutex_create(&mutex));
    condvar_clear(&cv);
    EXPECT_TRUE(condvar_create(&cv, &mutex));
  }
  ~CondVarFixture() {
    condvar_destroy(&cv);
    handle_close_and_clear(&mutex);
  }
  int32_t Waiters() {
    crit_enter(&cv.lock);
    const int32_t n = cv.waiters;
    crit_leave(&cv.lock);
    return n;
  }
  void WaitForWaiters(int32_t n) {
    while (Waiters() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

// True when another thread cannot take the mutex right now.
bool HeldElsewhere(HandleWord mutex) {
  uint32_t result = 0;
  std::thread probe([&] {
    result = k::WaitForSingleObject(mutex, 0);
    if (result == k::kWaitObject0) k::ReleaseMutex(mutex);
  });
  probe.join();
  return result == k::kWaitTimeout;
}

TEST(CondVar, SignalWithNoWaiterReturnsAtOnce) {
  CondVarFixture f;
  condvar_signal(&f.cv);  // would hang on the done event if it waited
  EXPECT_EQ(f.cv.state, 1);
}

TEST(CondVar, OneSignalWakesThreeWaitersAndReturnsOnlyAfterTheThirdHasLeft) {
  CondVarFixture f;
  std::atomic<int> inside{0};
  std::atomic<int> returned_true{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      mutex_wait(&f.mutex);
      const bool woken = condvar_wait(&f.cv, &f.mutex, k::kInfinite);
      // Each returns holding the mutex, one at a time.
      if (inside.fetch_add(1) != 0) overlap = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      inside.fetch_sub(1);
      if (woken) returned_true.fetch_add(1);
      mutex_release(&f.mutex);
    });
  }
  f.WaitForWaiters(3);

  condvar_signal(&f.cv);
  EXPECT_EQ(f.Waiters(), 0) << "every woken waiter has left its wait before the signal returns";
  EXPECT_EQ(f.cv.state, 1);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(returned_true, 3);
  EXPECT_FALSE(overlap);
}

TEST(CondVar, TimeoutReturnsFalseHoldingTheMutex) {
  CondVarFixture f;
  ASSERT_EQ(mutex_wait(&f.mutex), k::kWaitObject0);
  EXPECT_FALSE(condvar_wait(&f.cv, &f.mutex, 20));
  EXPECT_TRUE(HeldElsewhere(f.mutex));
  EXPECT_EQ(f.Waiters(), 0);
  mutex_release(&f.mutex);
  EXPECT_FALSE(HeldElsewhere(f.mutex));
}

// The particle pool's pattern: release the workers, then wait until every one reports done.
// Runs under ThreadSanitizer in the tsan build.
TEST(CondVar, StressLosesNoWakeUp) {
  constexpr int kWorkers = 3;
  constexpr int kRounds = 10000;
  HandleWord mutex = 0;
  ASSERT_TRUE(mutex_create(&mutex));
  CondVar start;
  CondVar done;
  condvar_clear(&start);
  condvar_clear(&done);
  ASSERT_TRUE(condvar_create(&start, &mutex));
  ASSERT_TRUE(condvar_create(&done, &mutex));
  int round = 0;  // guarded by the mutex
  int finished = 0;
  int work[kWorkers] = {};

  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      int seen = 0;
      for (;;) {
        mutex_wait(&mutex);
        while (round == seen) condvar_wait(&start, &mutex, k::kInfinite);
        seen = round;
        mutex_release(&mutex);
        if (seen < 0) return;
        work[w] += 1;
        mutex_wait(&mutex);
        finished += 1;
        condvar_signal(&done);  // under the mutex, so one signaller at a time
        mutex_release(&mutex);
      }
    });
  }

  for (int r = 1; r <= kRounds; ++r) {
    mutex_wait(&mutex);
    round = r;
    finished = 0;
    mutex_release(&mutex);
    condvar_signal(&start);
    mutex_wait(&mutex);
    while (finished < kWorkers) condvar_wait(&done, &mutex, k::kInfinite);
    mutex_release(&mutex);
  }
  mutex_wait(&mutex);
  round = -1;
  mutex_release(&mutex);
  condvar_signal(&start);
  for (auto& t : workers) t.join();
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(work[w], kRounds) << "worker " << w;

  condvar_destroy(&start);
  condvar_destroy(&done);
  handle_close_and_clear(&mutex);
}

TEST(CreateOnce, ASecondCreateOverASetWordReturnsFalseAndChangesNothing) {
  HandleWord mutex = 0;
  ASSERT_TRUE(mutex_create(&mutex));
  const HandleWord first = mutex;
  EXPECT_FALSE(mutex_create(&mutex));
  EXPECT_EQ(mutex, first);

  CondVar cv;
  condvar_clear(&cv);
  ASSERT_TRUE(condvar_create(&cv, &mutex));
  const HandleWord semaphore = cv.semaphore;
  EXPECT_FALSE(condvar_create(&cv, &mutex));
  EXPECT_EQ(cv.semaphore, semaphore);
  condvar_destroy(&cv);
  EXPECT_EQ(cv.state, 0);
  EXPECT_EQ(cv.semaphore, 0u);
  EXPECT_EQ(cv.done_event, 0u);

  static std::atomic<int> starts{0};
  starts = 0;
  auto entry = [](void*) -> uint32_t {
    starts.fetch_add(1);
    return 0;
  };
  HandleWord thread = 0;
  ASSERT_TRUE(thread_start(&thread, entry, nullptr, 0));
  EXPECT_FALSE(thread_start(&thread, entry, nullptr, 0));
  thread_join(&thread, 1);
  EXPECT_EQ(thread, 0u);
  EXPECT_EQ(starts, 1);
  handle_close_and_clear(&mutex);
  EXPECT_EQ(mutex, 0u);
}

TEST(Threads, StackSizeZeroAsksForEightKilobytes) {
  EXPECT_EQ(thread_stack_request(0), 8192u);
  EXPECT_EQ(thread_stack_request(65536), 65536u);
}

TEST(Threads, PinnedToHardwareThreadFiveOnTwoCoresStillRuns) {
  // Hold this thread, and so the thread it starts, to two cores, as on the CI machines.
  cpu_set_t old_set;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof old_set, &old_set), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &old_set)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof two, &two), 0);

  static std::atomic<bool> ran{false};
  ran = false;
  HandleWord thread = 0;
  ASSERT_TRUE(thread_start(
      &thread,
      [](void*) -> uint32_t {
        k::XSetThreadProcessor(k::kCurrentThreadHandle, 5);  // more than this machine may have
        ran = true;
        return 0;
      },
      nullptr, 0));
  thread_join(&thread, 1);
  pthread_setaffinity_np(pthread_self(), sizeof old_set, &old_set);
  EXPECT_TRUE(ran);
}

TEST(Threads, JoinWithoutWaitClosesAndClearsAndAZeroWordIsLeftAlone) {
  // The released thread may read the word after this test has returned: it outlives the test.
  static HandleWord event = 0;
  event_create(&event, 1, 0);
  HandleWord thread = 0;
  ASSERT_TRUE(thread_start(
      &thread,
      [](void* p) -> uint32_t {
        // The word may be closed and cleared meanwhile: read it as the close writes it.
        k::WaitForSingleObject(std::atomic_ref<HandleWord>(*static_cast<HandleWord*>(p)).load(),
                               k::kInfinite);
        return 0;
      },
      &event, 0));
  thread_release(&thread);  // the thread is still blocked: this must not wait for it
  EXPECT_EQ(thread, 0u);
  thread_join(&thread, 1);  // a zero word: nothing
  event_set(&event);
  event_close_checked(&event);
}

TEST(Events, FlagsCountOnlyWhenExactlyOne) {
  struct Case {
    const char* what;
    int32_t manual;
    int32_t initial;
    bool starts_set;
    bool stays_set_after_a_wait;
  };
  const Case cases[] = {
      {"(1, 0): manual reset, not signalled", 1, 0, false, true},
      {"(1, 1): manual reset, signalled", 1, 1, true, true},
      {"(2, 1): auto reset, signalled", 2, 1, true, false},
      {"(-1, 2): auto reset, not signalled", -1, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandleWord event = 0;
    event_create(&event, c.manual, c.initial);
    ASSERT_NE(event, 0u);
    EXPECT_EQ(k::WaitForSingleObject(event, 0) == k::kWaitObject0, c.starts_set);
    event_set(&event);
    EXPECT_EQ(k::WaitForSingleObject(event, 0), k::kWaitObject0);
    EXPECT_EQ(k::WaitForSingleObject(event, 0) == k::kWaitObject0, c.stays_set_after_a_wait);
    event_close_checked(&event);
  }
}

TEST(Events, CloseClearsTheWordSoASecondCloseClosesNothing) {
  HandleWord event = 0;
  event_create(&event, 0, 0);
  const HandleWord handle = event;
  event_close_checked(&event);
  EXPECT_EQ(event, 0u);
  // A stale copy names nothing any more; the cleared word makes a second close a no-op.
  EXPECT_EQ(k::SetEvent(handle), 0);
  event_close_checked(&event);
  EXPECT_EQ(event, 0u);
}

}  // namespace
}  // namespace title
