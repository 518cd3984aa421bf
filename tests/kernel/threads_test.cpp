#include "runtime/kernel/threads.h"

#include "runtime/kernel/every_thread_urgent.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/kernel/running_threads.h"
#include "runtime/kernel/sync.h"
#include "tests/support/e2e.h"

namespace zev::kernel {
namespace {

struct Probe {
  Handle go = 0;  // the thread waits for this before looking at itself
  std::atomic<bool> ran{false};
  size_t stack_bytes = 0;
  std::vector<int> cores;  // the cores the thread may run on, as it sees them
  char host_name[16] = {};  // the name the host gives the thread, once it has gone
  // When signal_end is set, ended is set once the host thread has left the kernel's code for
  // good (see EndSignal); only a probe that outlives its thread may ask for it.
  bool signal_end = false;
  std::atomic<bool> ended{false};
};

// Thread-local destructors run after the entry and everything the kernel does once it returns
// (unlisting the thread, waking its waiters): a test that closed its handle early waits for this
// signal, so the process never exits and tears down the kernel's globals under a thread that
// still uses them.
struct EndSignal {
  std::atomic<bool>* ended = nullptr;
  ~EndSignal() {
    if (ended != nullptr) ended->store(true);
  }
};
thread_local EndSignal end_signal;

uint32_t ProbeEntry(void* raw) {
  auto* probe = static_cast<Probe*>(raw);
  if (probe->go) WaitForSingleObject(probe->go, kInfinite);
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &probe->stack_bytes);
    pthread_attr_destroy(&attr);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &set)) probe->cores.push_back(cpu);
    }
  }
  pthread_getname_np(pthread_self(), probe->host_name, sizeof probe->host_name);
  if (probe->signal_end) end_signal.ended = &probe->ended;
  probe->ran = true;
  return 7;
}

bool Listed(const std::string& name) {
  const std::vector<std::string> names = RunningThreadNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(Threads, SmallAndZeroStackRequestsGetAStackNativeCodeCanUse) {
  for (uint32_t requested : {0u, 8192u, 64u * 1024u}) {
    SCOPED_TRACE(requested);
    Probe probe;
    const Handle thread = CreateThread(nullptr, requested, &ProbeEntry, &probe, 0, nullptr);
    ASSERT_NE(thread, kNullHandle);
    EXPECT_EQ(WaitForSingleObject(thread, kInfinite), kWaitObject0);
    EXPECT_TRUE(probe.ran);
    EXPECT_GE(probe.stack_bytes, kMinThreadStackBytes);
    EXPECT_NE(CloseHandle(thread), 0);
  }
}

// Limits the process's main thread (whose cores the pins map onto) to at most two cores for the
// test, as on a two-core machine.
class TwoCores {
 public:
  TwoCores() {
    sched_getaffinity(getpid(), sizeof(saved_), &saved_);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &two);
        cores_.push_back(cpu);
        ++taken;
      }
    }
    sched_setaffinity(getpid(), sizeof(two), &two);
  }
  ~TwoCores() { sched_setaffinity(getpid(), sizeof(saved_), &saved_); }
  const std::vector<int>& cores() const { return cores_; }

 private:
  cpu_set_t saved_;
  std::vector<int> cores_;
};

TEST(Threads, PinningBeyondTheCoresThatExistStillRunsTheThreadOnAnExistingCore) {
  TwoCores machine;
  Probe probe;
  probe.go = CreateEvent(nullptr, 1, 0, nullptr);
  const Handle thread = CreateThread(nullptr, 0, &ProbeEntry, &probe, 0, nullptr);
  ASSERT_NE(thread, kNullHandle);
  EXPECT_EQ(XSetThreadProcessor(thread, 5), 0u);
  EXPECT_EQ(XSetThreadProcessor(thread, 5), 5u) << "gives the previous request";
  SetEvent(probe.go);
  ASSERT_EQ(WaitForSingleObject(thread, kInfinite), kWaitObject0);
  EXPECT_TRUE(probe.ran);
  const int expected = machine.cores()[5 % machine.cores().size()];
  EXPECT_EQ(probe.cores, std::vector<int>{expected});
  CloseHandle(thread);
  CloseHandle(probe.go);
}

TEST(Threads, PinningAFinishedOrUnknownThreadIsHarmless) {
  Probe probe;
  const Handle thread = CreateThread(nullptr, 0, &ProbeEntry, &probe, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, kInfinite), kWaitObject0);
  EXPECT_EQ(XSetThreadProcessor(thread, 3), 0u);
  CloseHandle(thread);
  EXPECT_EQ(XSetThreadProcessor(thread, 3), kWaitFailed);
}

TEST(Threads, ClosingTheHandleEarlyLetsTheThreadRunOn) {
  Probe probe;
  probe.go = CreateEvent(nullptr, 1, 0, nullptr);
  probe.signal_end = true;
  const Handle thread = CreateThread(nullptr, 0, &ProbeEntry, &probe, 0, nullptr);
  ASSERT_NE(CloseHandle(thread), 0);
  SetEvent(probe.go);
  // No handle is left to wait on; the probe must outlive the thread, so this waits as long as
  // it takes (the test's time limit catches a thread that never ends).
  while (!probe.ended) Sleep(1);
  EXPECT_TRUE(probe.ran);
  CloseHandle(probe.go);
}

TEST(Threads, WaitingOnARunningThreadTimesOut) {
  Probe probe;
  probe.go = CreateEvent(nullptr, 1, 0, nullptr);
  const Handle thread = CreateThread(nullptr, 0, &ProbeEntry, &probe, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 10), kWaitTimeout);
  SetEvent(probe.go);
  EXPECT_EQ(WaitForSingleObject(thread, kInfinite), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), kWaitObject0) << "an ended thread stays signalled";
  CloseHandle(thread);
  CloseHandle(probe.go);
}

// The shutdown report names what still runs: a thread is listed from its creation until its
// entry returns, first as "thread N", then under the name it is given.
TEST(Threads, AThreadIsListedByItsNameUntilItsEntryReturns) {
  Probe probe;
  probe.go = CreateEvent(nullptr, 1, 0, nullptr);
  uint32_t id = 0;
  const Handle thread = CreateThread(nullptr, 0, &ProbeEntry, &probe, 0, &id);
  ASSERT_NE(thread, kNullHandle);
  EXPECT_TRUE(Listed("thread " + std::to_string(id))) << "listed before it is named";

  const std::string name = "particle worker 5 of the test";
  EXPECT_TRUE(SetThreadName(thread, name.c_str()));
  EXPECT_TRUE(Listed(name));
  EXPECT_FALSE(Listed("thread " + std::to_string(id)));
  const std::vector<std::string> waited = WaitForRunningThreads(std::chrono::milliseconds(20));
  EXPECT_NE(std::find(waited.begin(), waited.end(), name), waited.end())
      << "a wait that runs out names the thread still running";

  SetEvent(probe.go);
  ASSERT_EQ(WaitForSingleObject(thread, kInfinite), kWaitObject0);
  EXPECT_STREQ(probe.host_name, "particle worker") << "the host keeps the first 15 bytes";
  EXPECT_FALSE(Listed(name)) << "no longer listed once its entry returned";
  EXPECT_FALSE(SetThreadName(thread, "late")) << "a finished thread cannot be named";
  CloseHandle(thread);
  CloseHandle(probe.go);
}

TEST(Threads, NamingRefusesAnUnknownHandleAndANullName) {
  EXPECT_FALSE(SetThreadName(0x7FFFFFF0u, "nobody"));
  EXPECT_FALSE(SetThreadName(kCurrentThreadHandle, nullptr));
  EXPECT_FALSE(Listed("nobody"));
}

// A thread created by an urgent thread starts in the ordinary class: it does not inherit the
// real-time class, which would let it hold a core against every ordinary thread.
uint32_t PolicyEntry(void* parameter) {
  int policy = -1;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  *static_cast<int*>(parameter) = policy;
  return 0;
}

uint32_t UrgentCreatorEntry(void* parameter) {
  auto* policies = static_cast<int*>(parameter);  // [0] the creator's urgency, [1] the child's
  policies[0] = static_cast<int>(SetCurrentThreadUrgent());
  const Handle child = CreateThread(nullptr, 0, &PolicyEntry, &policies[1], 0, nullptr);
  if (child == kNullHandle) return 1;
  WaitForSingleObject(child, kInfinite);
  CloseHandle(child);
  return 0;
}

TEST(Threads, AThreadCreatedByAnUrgentThreadStartsOrdinary) {
  int policies[2] = {-1, -1};
  const Handle creator = CreateThread(nullptr, 0, &UrgentCreatorEntry, policies, 0, nullptr);
  ASSERT_NE(creator, kNullHandle);
  ASSERT_EQ(WaitForSingleObject(creator, kInfinite), kWaitObject0);
  CloseHandle(creator);
  if (policies[0] != static_cast<int>(ThreadUrgency::kRealtime)) {
    GTEST_SKIP() << "this machine gives no real-time class to inherit";
  }
  EXPECT_EQ(policies[1], SCHED_OTHER);
}

// The same for the nice fallback (no real-time class allowed, a raised nice instead): a child of
// a raised thread takes the process's nice, not its creator's.
int OwnNice() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  return errno == 0 ? nice : 1000;
}

uint32_t NiceEntry(void* parameter) {
  *static_cast<int*>(parameter) = OwnNice();
  return 0;
}

uint32_t RaisedCreatorEntry(void* parameter) {
  auto* nices = static_cast<int*>(parameter);  // [0] the creator's, [1] the child's
  const int ordinary = OwnNice();
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), ordinary - 10) != 0) {
    return 0;  // not allowed here: [0] stays unset
  }
  nices[0] = OwnNice();
  const Handle child = CreateThread(nullptr, 0, &NiceEntry, &nices[1], 0, nullptr);
  if (child == kNullHandle) return 1;
  WaitForSingleObject(child, kInfinite);
  CloseHandle(child);
  return 0;
}

TEST(Threads, AThreadCreatedByARaisedThreadTakesTheProcesssNice) {
  int nices[2] = {1000, 1000};
  const int ordinary = OwnNice();
  const Handle creator = CreateThread(nullptr, 0, &RaisedCreatorEntry, nices, 0, nullptr);
  ASSERT_NE(creator, kNullHandle);
  ASSERT_EQ(WaitForSingleObject(creator, kInfinite), kWaitObject0);
  CloseHandle(creator);
  if (nices[0] == 1000) GTEST_SKIP() << "this machine does not let a thread raise its nice";
  EXPECT_EQ(nices[0], ordinary - 10);
  EXPECT_EQ(nices[1], ordinary) << "the creator's raised nice is not passed on";
}

// A quit raises every thread the process has, not only its caller: the threads it waits for and
// the teardown that runs on them. Checked in a child process, so this one's threads stay as they
// are.
TEST(Threads, EveryThreadUrgentReachesThreadsTheCallerDidNotStart) {
#if defined(PRISMORA_TEST_THREAD_SANITIZER)
  GTEST_SKIP() << "the thread sanitizer cannot start threads in a child forked from threads";
#endif
  enum Outcome { kAllRaised = 0, kOneLeftBehind = 1, kNotAllowed = 2 };
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    std::vector<pid_t> tids(3);
    std::vector<std::thread> threads;
    for (pid_t& tid : tids) {
      threads.emplace_back([&tid, &done, &started] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        started.fetch_add(1);
        while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
    }
    while (started.load() != 3) std::this_thread::yield();
    const int ordinary = OwnNice();
    const ThreadUrgency got = SetEveryThreadUrgent();
    int outcome = kAllRaised;
    if (got == ThreadUrgency::kOrdinary) outcome = kNotAllowed;
    tids.push_back(static_cast<pid_t>(syscall(SYS_gettid)));  // the caller itself
    for (const pid_t tid : tids) {
      errno = 0;
      const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
      const bool raised = got == ThreadUrgency::kRealtime ? sched_getscheduler(tid) == SCHED_RR
                                                          : errno == 0 && nice < ordinary;
      if (outcome == kAllRaised && !raised) outcome = kOneLeftBehind;
    }
    done.store(true);
    for (std::thread& t : threads) t.join();
    std::_Exit(outcome);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNotAllowed) GTEST_SKIP() << "this machine lets no thread be raised";
  EXPECT_EQ(WEXITSTATUS(status), kAllRaised) << "a thread kept its ordinary class";
}

TEST(Threads, NoEntryGivesNoThread) {
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), kNullHandle);
}

}  // namespace
}  // namespace zev::kernel
