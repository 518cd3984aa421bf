// The online task layer: how the per-frame pump runs, waits for and ends tasks on both queues,
// and how the worker threads and the handle closer start and stop.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "online/online_task.h"
#include "runtime/kernel/running_threads.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"
#include "runtime/online/overlapped.h"
#include "tests/support/await_event.h"

namespace task_pump_test {

namespace k = zev::kernel;
using title::OnlineTask;

enum class Act {
  kEnd,       // Step returns false
  kCall,      // starts a call: the record is pending, Step returns true
  kCallLoose, // the same, with continue_on_error set
  kWorker,    // hands the next step to the worker
  kGo,        // returns true with nothing pending
};

struct Recorder {
  std::vector<std::string> lines;
  std::thread::id main = std::this_thread::get_id();
  std::atomic<bool> worker_step_off_main{false};
  std::mutex mutex;
  std::set<std::thread::id> worker_threads;  // where worker steps ran (under mutex)
  std::string Joined() const {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

class FakeTask : public OnlineTask {
 public:
  FakeTask(std::string id, std::vector<Act> script, Recorder* rec)
      : OnlineTask("FakeTask"), id_(std::move(id)), script_(std::move(script)), rec_(rec) {}
  ~FakeTask() override { rec_->lines.push_back(id_ + ".delete"); }

  bool Step() override {
    const bool on_main = std::this_thread::get_id() == rec_->main;
    if (on_main) {
      rec_->lines.push_back(id_ + ".step" + std::to_string(step));
    } else {
      rec_->worker_step_off_main = true;
      std::lock_guard lock(rec_->mutex);
      rec_->worker_threads.insert(std::this_thread::get_id());
    }
    const Act act = step < script_.size() ? script_[step] : Act::kEnd;
    ++step;
    switch (act) {
      case Act::kEnd: return false;
      case Act::kGo: return true;
      case Act::kCallLoose: continue_on_error = true; [[fallthrough]];
      case Act::kCall: overlapped.InternalLow.store(k::kErrorIoPending); return true;
      case Act::kWorker: return title::task_run_on_worker(this);
    }
    return false;
  }
  void Finish() override { rec_->lines.push_back(id_ + ".finish"); }
  void Error(uint32_t code) override {
    rec_->lines.push_back(id_ + ".error" + std::to_string(static_cast<int32_t>(code)));
  }
  // The platform completes the pending call.
  void Complete(uint32_t extended) {
    overlapped.dwExtendedError = extended;
    overlapped.InternalLow.store(extended == 0 ? 0 : k::kErrorFunctionFailed);
  }
  bool continue_flag() const { return continue_on_error; }

 private:
  std::string id_;
  std::vector<Act> script_;
  Recorder* rec_;
};

class TaskPump : public ::testing::Test {
 protected:
  void SetUp() override {
    title::task_queue_construct(&title::task_queue_a);
    title::task_queue_construct(&title::task_queue_b);
  }
  void TearDown() override {
    title::online_shutdown();
    for (title::TaskQueue* q : {&title::task_queue_a, &title::task_queue_b}) {
      delete q->current;
      q->current = nullptr;
      title::task_queue_teardown(q);
    }
  }
  FakeTask* Make(std::string id, std::vector<Act> script) {
    return new FakeTask(std::move(id), std::move(script), &rec);
  }
  Recorder rec;
};

TEST_F(TaskPump, MainThreadScenarios) {
  struct Case {
    const char* what;
    std::vector<std::vector<Act>> tasks;  // submitted to queue B as t0, t1, ...
    // Before each pump: which task's call completes and with what extended error (-1: none).
    std::vector<std::pair<int, int32_t>> frames;
    const char* expected;
  };
  const Case cases[] = {
      {"an empty queue returns at once", {}, {{-1, 0}}, ""},
      {"a first Step returning false ends the task and the next starts in that frame",
       {{Act::kEnd}, {Act::kEnd}}, {{-1, 0}},
       "t0.step0 t0.finish t0.delete t1.step0 t1.finish t1.delete"},
      {"a pending call holds the queue; later tasks wait in order",
       {{Act::kCall, Act::kEnd}, {Act::kEnd}}, {{-1, 0}, {-1, 0}, {0, 0}},
       "t0.step0 | | t0.step1 t0.finish t0.delete t1.step0 t1.finish t1.delete"},
      {"an extended error gives Error once, then Finish and delete, in one pump",
       {{Act::kCall, Act::kEnd}, {Act::kEnd}}, {{-1, 0}, {0, -5}},
       "t0.step0 | t0.error-5 t0.finish t0.delete t1.step0 t1.finish t1.delete"},
      {"continue_on_error lets one failed call proceed",
       {{Act::kCallLoose, Act::kCall, Act::kEnd}}, {{-1, 0}, {0, -5}, {0, -6}},
       "t0.step0 | t0.step1 | t0.error-6 t0.finish t0.delete"},
      {"a step that returns true with nothing pending runs the next step at once",
       {{Act::kGo, Act::kGo, Act::kEnd}}, {{-1, 0}, {-1, 0}},
       "t0.step0 t0.step1 | t0.step2 t0.finish t0.delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec.lines.clear();
    std::vector<FakeTask*> tasks;
    for (size_t i = 0; i < c.tasks.size(); ++i) {
      tasks.push_back(Make("t" + std::to_string(i), c.tasks[i]));
      title::task_queue_submit_b(tasks.back());
    }
    for (size_t f = 0; f < c.frames.size(); ++f) {
      if (f > 0) rec.lines.push_back("|");
      if (c.frames[f].first >= 0) tasks[c.frames[f].first]->Complete(c.frames[f].second);
      title::online_pump_queues();
    }
    std::string got = rec.Joined();
    // "|" marks the frame boundaries; an empty frame leaves "| |".
    EXPECT_EQ(got, c.expected);
    EXPECT_TRUE(title::online_queue_b_idle());
  }
}

TEST_F(TaskPump, ContinueOnErrorIsClearedOnceUsed) {
  FakeTask* t = Make("t", {Act::kCallLoose, Act::kCall, Act::kEnd});
  title::task_queue_submit_b(t);
  title::online_pump_queues();
  EXPECT_TRUE(t->continue_flag());
  t->Complete(static_cast<uint32_t>(-5));
  title::online_pump_queues();
  EXPECT_FALSE(t->continue_flag());
}

TEST_F(TaskPump, NullSubmissionsAndInvalidHandleCloseDoNothing) {
  title::task_queue_submit(nullptr);
  title::task_queue_submit_b(nullptr);
  title::handle_close_deferred(k::kInvalidHandleValue);
  EXPECT_TRUE(title::online_queues_idle());
  title::online_pump_queues();
  EXPECT_TRUE(rec.lines.empty());
}

TEST_F(TaskPump, BlockedQueueANeverDelaysQueueB) {
  title::task_queue_submit(Make("a", {Act::kCall, Act::kEnd}));
  title::task_queue_submit_b(Make("b", {Act::kEnd}));
  title::online_pump_queues();
  EXPECT_EQ(rec.Joined(), "a.step0 b.step0 b.finish b.delete");
  EXPECT_TRUE(title::online_queue_b_idle());
  EXPECT_FALSE(title::online_queues_idle());
}

TEST_F(TaskPump, WorkerStepRunsOffTheMainThreadAndTheNextStepOnIt) {
  title::online_init();
  FakeTask* t = Make("t", {Act::kWorker, Act::kGo, Act::kEnd});
  title::task_queue_submit_b(t);
  title::online_pump_queues();
  EXPECT_EQ(rec.lines.front(), "t.step0");
  // Step 1 runs on the worker; step 2 on the main thread in a following pump.
  while (!title::online_queue_b_idle()) {
    title::online_pump_queues();
    std::this_thread::yield();
  }
  EXPECT_TRUE(rec.worker_step_off_main);
  EXPECT_EQ(rec.Joined(), "t.step0 t.step2 t.finish t.delete");
}

TEST_F(TaskPump, ManyRandomTasksOnBothQueuesAllEnd) {
  title::online_init();
  std::mt19937 rng(12345);
  constexpr int kTasks = 10000;
  std::vector<FakeTask*> pending;
  for (int i = 0; i < kTasks; ++i) {
    std::vector<Act> script;
    const int steps = static_cast<int>(rng() % 4);
    // A worker hand-off is followed by the step the worker runs.
    for (int s = 0; s < steps; ++s) {
      if (rng() % 2) script.push_back(Act::kWorker);
      script.push_back(Act::kGo);
    }
    script.push_back(Act::kEnd);
    FakeTask* t = Make("r", script);
    if (rng() % 2) {
      title::task_queue_submit(t);
    } else {
      title::task_queue_submit_b(t);
    }
  }
  // Each frame's pump, then the rest of the frame for the workers.
  while (!title::online_queues_idle()) {
    title::online_pump_queues();
    std::this_thread::yield();
  }
  EXPECT_TRUE(title::online_queues_idle());
  for (title::TaskQueue* q : {&title::task_queue_a, &title::task_queue_b}) {
    if (q->current) {
      ADD_FAILURE() << "stuck at step " << q->current->step << " worker_state "
                    << q->current->worker_state.load() << " posted "
                    << (q->worker != nullptr && q->worker->posted != nullptr)
                    << " status " << q->current->overlapped.InternalLow.load();
    }
  }
  size_t deleted = 0;
  for (const auto& l : rec.lines) deleted += l == "r.delete";
  EXPECT_EQ(deleted, static_cast<size_t>(kTasks));
}

std::vector<std::string> OnlineThreads() {
  std::vector<std::string> found;
  for (const std::string& name : k::RunningThreadNames()) {
    if (name.rfind("online ", 0) == 0) found.push_back(name);
  }
  return found;
}

std::vector<std::string> AwaitThreadsEnded() {
  return k::WaitForRunningThreads(prismora::test::kAwaitSafetyLimit);
}

// The threads themselves have ended once the shutdown returns (their listings go as their
// entries return), not only their handles been let go.
TEST_F(TaskPump, ShutdownJoinsTheWorkersAndTheCloser) {
  // A thread an earlier test's shutdown left (kept off its core past the limit) ends on its own.
  ASSERT_EQ(AwaitThreadsEnded(), std::vector<std::string>{});
  title::online_init();
  EXPECT_NE(title::task_queue_a.worker, nullptr);
  EXPECT_NE(title::task_queue_b.worker, nullptr);
  EXPECT_EQ(OnlineThreads().size(), 3u) << "two workers and the closer run";
  // That they end is the point here, not how soon: no limit, or a busy machine fails the test.
  title::online_shutdown(k::kInfinite);
  EXPECT_EQ(title::task_queue_a.worker, nullptr);
  EXPECT_EQ(title::task_queue_b.worker, nullptr);
  EXPECT_EQ(OnlineThreads(), std::vector<std::string>{}) << "still running after the shutdown";
}

// A worker step the test holds until it lets it go, on queue B.
class HeldTask : public OnlineTask {
 public:
  HeldTask() : OnlineTask("HeldTask") {
    entered_ = k::CreateEvent(nullptr, 1, 0, nullptr);
    release_ = k::CreateEvent(nullptr, 1, 0, nullptr);
  }
  ~HeldTask() override {
    k::CloseHandle(entered_);
    k::CloseHandle(release_);
  }
  bool Step() override {
    if (step++ == 0) return title::task_run_on_worker(this);
    held_on = std::this_thread::get_id();
    k::SetEvent(entered_);
    k::WaitForSingleObject(release_, k::kInfinite);
    return false;
  }
  bool AwaitEntered() const {
    const auto limit = std::chrono::milliseconds(prismora::test::kAwaitSafetyLimit).count();
    return k::WaitForSingleObject(entered_, static_cast<uint32_t>(limit)) == k::kWaitObject0;
  }
  void Release() const { k::SetEvent(release_); }

  std::thread::id held_on;  // written before entered_ is set

 private:
  k::Handle entered_ = 0;
  k::Handle release_ = 0;
};

// A worker held in a step past the shutdown's limit is left running. Once let go it ends on its
// own, and the start that followed never shares its work, lock or stop with it.
TEST_F(TaskPump, AWorkerLeftByTheShutdownEndsOnItsOwnAndNeverServesTheNextStart) {
  title::online_init();
  auto* held = new HeldTask();
  title::task_queue_submit_b(held);
  title::online_pump_queues();
  ASSERT_TRUE(held->AwaitEntered());
  const std::thread::id left = held->held_on;
  title::online_shutdown(0);  // gives up at once: every thread of this start may be left

  title::online_init();
  held->Release();
  constexpr int kTasks = 40;
  for (int i = 0; i < kTasks; ++i) title::task_queue_submit_b(Make("w", {Act::kWorker, Act::kGo}));
  while (!title::online_queues_idle()) {
    title::online_pump_queues();
    std::this_thread::yield();
  }
  {
    std::lock_guard lock(rec.mutex);
    EXPECT_EQ(rec.worker_threads.count(left), 0u) << "the left worker took work of the next start";
    EXPECT_EQ(rec.worker_threads.size(), 1u) << "one worker served queue B";
  }
  title::online_shutdown();
  EXPECT_EQ(AwaitThreadsEnded(), std::vector<std::string>{}) << "still running: the left worker";
}

TEST_F(TaskPump, TeardownDeletesTheListedTasksNewestFirst) {
  title::task_queue_submit_b(Make("t0", {Act::kEnd}));
  title::task_queue_submit_b(Make("t1", {Act::kEnd}));
  title::task_queue_teardown(&title::task_queue_b);
  EXPECT_EQ(rec.Joined(), "t1.delete t0.delete");
  EXPECT_EQ(title::task_queue_b.list.next, &title::task_queue_b.list);
}

}  // namespace task_pump_test
