/*
 * Drives events, mutexes, semaphores, critical sections and address waits through the kernel calls
 * themselves, mostly with waits of 0 milliseconds that report a state without blocking. Such a
 * probe is not neutral: a successful one uses up an auto-reset event, a mutex or a semaphore
 * count, so the order of the checks matters. Where ownership or blocking is at stake, a second
 * thread makes the call, and it is joined before the handles or locals it uses go away.
 */
#include "runtime/kernel/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/kernel/threads.h"

namespace zev::kernel {
namespace {

TEST(Events, ResetModeAndInitialStateFollowTheFlags) {
  struct Case {
    const char* what;
    int32_t manual, initial;
    uint32_t first_wait, second_wait;
  } cases[] = {
      {"manual, set: stays set", 1, 1, kWaitObject0, kWaitObject0},
      {"manual, not set", 1, 0, kWaitTimeout, kWaitTimeout},
      {"auto, set: one wait takes it", 0, 1, kWaitObject0, kWaitTimeout},
      {"auto, not set", 0, 0, kWaitTimeout, kWaitTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Handle event = CreateEvent(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(event, kNullHandle);
    // The second wait shows what the first one did to the event: a manual event answers both
    // alike, while an auto event that was set gives kWaitObject0 and then kWaitTimeout.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.first_wait);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.second_wait);
    EXPECT_NE(CloseHandle(event), 0);
  }
}

// Waits on the count itself, never on the clock: a loaded machine only makes it slower.
void AwaitWoken(const std::atomic<int>& woken, int count) {
  while (woken.load() < count) std::this_thread::yield();
}

TEST(Events, SetReleasesEveryWaiterOfAManualEventAndOneOfAnAutoEvent) {
  for (int32_t manual : {1, 0}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    const Handle event = CreateEvent(nullptr, manual, 0, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
      waiters.emplace_back([&] {
        // Only a successful wait counts, so a waiter whose wait failed leaves AwaitWoken short of
        // its number instead of passing as released.
        if (WaitForSingleObject(event, kInfinite) == kWaitObject0) ++woken;
      });
    }
    // No waiter needs to have reached its wait yet: the event stays set until a wait takes it, so
    // a late thread still finds it.
    SetEvent(event);
    if (manual) {
      AwaitWoken(woken, 3);  // one set, every waiter (also one that came late)
      EXPECT_EQ(WaitForSingleObject(event, 0), kWaitObject0) << "a manual event stays set";
    } else {
      // Each set lets exactly one waiter through and is used up by it.
      for (int released = 1; released <= 3; ++released) {
        // A waiter counts itself after its wait has taken the set, so once the count arrives the
        // event must be clear again and the probe below must time out.
        AwaitWoken(woken, released);
        EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout) << "set " << released;
        EXPECT_EQ(woken.load(), released);
        // The next set comes only after the last one was taken, because setting an event that is
        // already set adds nothing and one waiter would then block the join forever. With the set
        // before the loop this makes three sets for three waiters.
        if (released < 3) SetEvent(event);
      }
    }
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 3);
    CloseHandle(event);
  }
}

TEST(Events, ResetEventClearsAManualEvent) {
  const Handle event = CreateEvent(nullptr, 1, 1, nullptr);
  EXPECT_NE(ResetEvent(event), 0);
  EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout);
  CloseHandle(event);
}

TEST(Mutexes, OwnerMayTakeItAgainAndOthersWaitUntilTheLastRelease) {
  const Handle mutex = CreateMutex(nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(mutex, 0), kWaitObject0);
  // The second take succeeds because the same thread holds the mutex; it now owes two releases,
  // and other_takes succeeds only after both.
  ASSERT_EQ(WaitForSingleObject(mutex, 0), kWaitObject0);
  // Runs on a thread of its own, since the owner would simply take the mutex again. A successful
  // take is released at once, so the check leaves the mutex free.
  auto other_takes = [&] {
    uint32_t result = 0;
    std::thread([&] {
      result = WaitForSingleObject(mutex, 0);
      if (result == kWaitObject0) ReleaseMutex(mutex);
    }).join();
    return result;
  };
  EXPECT_EQ(other_takes(), kWaitTimeout);
  EXPECT_NE(ReleaseMutex(mutex), 0);
  EXPECT_EQ(other_takes(), kWaitTimeout) << "still held once";
  EXPECT_NE(ReleaseMutex(mutex), 0);
  EXPECT_EQ(other_takes(), kWaitObject0);
  EXPECT_EQ(ReleaseMutex(mutex), 0) << "released more often than taken";
  CloseHandle(mutex);
}

TEST(Mutexes, OnlyTheOwnerMayRelease) {
  const Handle mutex = CreateMutex(nullptr, 1, nullptr);
  // Starts at a value that is neither result checked for, so 0 afterwards proves that the call ran
  // and was refused.
  int32_t released = -1;
  std::thread([&] { released = ReleaseMutex(mutex); }).join();
  EXPECT_EQ(released, 0);
  EXPECT_NE(ReleaseMutex(mutex), 0);
  CloseHandle(mutex);
}

TEST(Semaphores, CountIsTakenByWaitsAndNeverPassesTheMaximum) {
  EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), kNullHandle) << "initial above maximum";
  EXPECT_EQ(CreateSemaphore(nullptr, 0, 0, nullptr), kNullHandle) << "maximum 0";
  const Handle semaphore = CreateSemaphore(nullptr, 1, 3, nullptr);
  ASSERT_NE(semaphore, kNullHandle);
  int32_t previous = -1;
  EXPECT_NE(ReleaseSemaphore(semaphore, 2, &previous), 0);
  EXPECT_EQ(previous, 1);
  // The count is 1 + 2 = 3, the maximum. The refused release must leave it there, which is why
  // exactly three waits succeed below and the fourth times out.
  EXPECT_EQ(ReleaseSemaphore(semaphore, 1, &previous), 0) << "would pass the maximum";
  EXPECT_EQ(ReleaseSemaphore(semaphore, 0, nullptr), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(semaphore, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), kWaitTimeout);
  CloseHandle(semaphore);
}

TEST(Handles, ClosedHandlesNameNothingAndAreNeverGivenAgain) {
  const Handle first = CreateEvent(nullptr, 1, 1, nullptr);
  ASSERT_NE(CloseHandle(first), 0);
  EXPECT_EQ(CloseHandle(first), 0) << "second close";
  // Created straight after the close, when reuse of a freed handle value would show. The stale
  // handle must then fail and not reach this new event, which is set and would satisfy the wait.
  const Handle second = CreateEvent(nullptr, 1, 1, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(WaitForSingleObject(first, 0), kWaitFailed);
  EXPECT_EQ(SetEvent(first), 0);
  EXPECT_EQ(CloseHandle(0), 0);
  EXPECT_EQ(CloseHandle(kCurrentThreadHandle), 0);
  CloseHandle(second);
}

TEST(Handles, OperationsOfAnotherFamilyAreRefused) {
  const Handle event = CreateEvent(nullptr, 1, 1, nullptr);
  const Handle mutex = CreateMutex(nullptr, 0, nullptr);
  EXPECT_EQ(ReleaseMutex(event), 0);
  EXPECT_EQ(ReleaseSemaphore(event, 1, nullptr), 0);
  EXPECT_EQ(SetEvent(mutex), 0);
  CloseHandle(event);
  CloseHandle(mutex);
}

TEST(SignalObjectAndWait, SignalsThenWaits) {
  const Handle mutex = CreateMutex(nullptr, 1, nullptr);
  const Handle event = CreateEvent(nullptr, 0, 0, nullptr);
  // Releases the owned mutex, then times out on the event.
  EXPECT_EQ(SignalObjectAndWait(mutex, event, 10, 0), kWaitTimeout);
  uint32_t other = 0;
  std::thread([&] {
    other = WaitForSingleObject(mutex, 0);
    ReleaseMutex(mutex);
  }).join();
  EXPECT_EQ(other, kWaitObject0) << "the mutex was released";
  // The failed signal ends the call before the wait: the event is clear, so a wait would have
  // given kWaitTimeout.
  EXPECT_EQ(SignalObjectAndWait(mutex, event, 0, 0), kWaitFailed) << "mutex no longer owned";
  EXPECT_EQ(SignalObjectAndWait(event, event, 0, 0), kWaitObject0) << "signal, then take it";
  CloseHandle(mutex);
  CloseHandle(event);
}

// Two threads hand a turn back and forth through two auto-reset events; a lost wake-up would
// hang the exchange (the test's timeout) or break the strict alternation.
TEST(SignalObjectAndWait, TenThousandHandOversLoseNoWakeUp) {
  constexpr int kRounds = 10000;
  const Handle ping = CreateEvent(nullptr, 0, 0, nullptr);
  const Handle pong = CreateEvent(nullptr, 0, 0, nullptr);
  int turn = 0;  // guarded by the hand-over itself
  bool alternated = true;
  std::thread other([&] {
    // Waits for the first ping before touching turn, so the test thread sees 0, 2, 4 and so on,
    // and this one sees 1, 3, 5.
    WaitForSingleObject(ping, kInfinite);
    for (int i = 0; i < kRounds; ++i) {
      if (turn != 2 * i + 1) alternated = false;
      ++turn;
      SignalObjectAndWait(pong, ping, kInfinite, 0);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    if (turn != 2 * i) alternated = false;
    ++turn;
    ASSERT_EQ(SignalObjectAndWait(ping, pong, 5000, 0), kWaitObject0) << "round " << i;
  }
  // After its last round the other thread is waiting on ping once more; without this extra set the
  // join would never return.
  SetEvent(ping);
  other.join();
  EXPECT_TRUE(alternated);
  EXPECT_EQ(turn, 2 * kRounds);
  CloseHandle(ping);
  CloseHandle(pong);
}

TEST(CriticalSections, HolderMayEnterAgainAndOthersAreKeptOut) {
  RTL_CRITICAL_SECTION section;
  RtlInitializeCriticalSection(&section);
  RtlEnterCriticalSection(&section);
  RtlEnterCriticalSection(&section);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    RtlEnterCriticalSection(&section);
    entered = true;
    RtlLeaveCriticalSection(&section);
  });
  RtlLeaveCriticalSection(&section);
  // Gives the other thread time to reach the section. If it is slower than this, the check below
  // still holds, so a busy machine cannot fail the test.
  Sleep(30);
  EXPECT_FALSE(entered) << "held once more";
  RtlLeaveCriticalSection(&section);
  other.join();
  EXPECT_TRUE(entered);
}

TEST(WaitOnAddress, ReturnsAtOnceForAChangedWordAndFalseOnlyWhenTheTimeRunsOut) {
  struct Case {
    const char* what;
    uint32_t word;
    uint32_t milliseconds;
    bool result;
  };
  const Case cases[] = {
      {"the word already differs: no wait", 7, kInfinite, true},
      {"the word holds the value and nobody changes it: timed out", 5, 20, false},
  };
  for (const Case& c : cases) {
    std::atomic<uint32_t> word{c.word};
    // In the first case the wait is endless, so a call that slept despite 7 differing from 5 would
    // hang here.
    EXPECT_EQ(WaitOnAddress(&word, 5, c.milliseconds), c.result) << c.what;
  }
}

TEST(WaitOnAddress, AWakeAfterAChangeEndsAnEndlessWait) {
  std::atomic<uint32_t> word{0};
  std::atomic<bool> woken{false};
  // Checks the word again after each return, so woken means that the word changed and not merely
  // that a wait came back.
  std::thread waiter([&] {
    while (word.load() == 0) WaitOnAddress(&word, 0, kInfinite);
    woken = true;
  });
  Sleep(20);
  EXPECT_FALSE(woken);
  // The store must precede the wake: a waiter woken first would still read 0 and could go back to
  // sleep with no further wake coming.
  word.store(1);
  WakeByAddressAll(&word);
  waiter.join();
  EXPECT_TRUE(woken);
}

}  // namespace
}  // namespace zev::kernel

