// The online task layer: every asynchronous user, profile, achievement, session, leaderboard and
// friends operation is an OnlineTask on one of two queues that the main thread pumps once per
// frame. A task advances by numbered steps; a step either starts a platform call (its completion
// is polled through the task's overlapped record) or hands the task to the queue's worker
// thread. A handle-closer thread closes the handles tasks give up, off the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/sync_wrappers.h"
#include "online/platform_services.h"
#include "runtime/online/overlapped.h"

namespace title {

class OnlineTask;
struct TaskQueue;

// Membership of a task in a queue's list: points back to its task; self-linked while in none.
struct TaskListNode {
  OnlineTask* owner = nullptr;
  TaskListNode* next = nullptr;
  TaskListNode* previous = nullptr;
};

class OnlineTask {
 public:
  explicit OnlineTask(const char* task_name);
  // Unlinks the task from whatever list holds it.
  virtual ~OnlineTask();
  OnlineTask(const OnlineTask&) = delete;
  OnlineTask& operator=(const OnlineTask&) = delete;

  // Runs step `step`; true keeps the task busy, false ends it. Base: nothing to do.
  virtual bool Step();
  // The polling rule: true while the task is still busy, false when it is done.
  virtual bool Update();
  // After the task ended, before it is deleted.
  virtual void Finish();
  // A call failed with this code (once per failing call, before Finish).
  virtual void Error(uint32_t code);

  // 0 idle; 1 on the worker; 2 the worker's Step returned true; 3 it returned false. The worker's
  // last store is a release and Update's load an acquire, so the main thread sees all the worker
  // wrote to the task.
  std::atomic<int32_t> worker_state{0};
  zev::kernel::XOVERLAPPED overlapped;
  uint32_t step = 0;
  bool continue_on_error = false;
  const char* name;
  TaskListNode link;
  TaskQueue* queue = nullptr;
};

// One run of a thread of the layer (a queue's worker or the handle closer): its lock, wake event
// and stop request. Every start makes a new one and the thread holds a share of its own, so a
// thread that a stop gave up on keeps its state to its end, sees its own stop, and a later start
// shares nothing with it.
struct OnlineThread {
  OnlineThread();
  ~OnlineThread();  // closes the event and lets the thread handle go
  OnlineThread(const OnlineThread&) = delete;
  OnlineThread& operator=(const OnlineThread&) = delete;

  CriticalSection lock;   // guards the work the thread takes
  HandleWord event = 0;   // auto-reset; set when work is handed over and when the stop is asked
  std::atomic<bool> stop_requested{false};
  HandleWord thread = 0;  // the starter's handle (its thread only)
};

// A queue's worker: the slot of the task handed to it and not yet taken (guarded by lock).
struct TaskWorker : OnlineThread {
  OnlineTask* posted = nullptr;
};

struct TaskQueue {
  OnlineTask* current = nullptr;
  // Sentinel: owner always null; an empty ring even before task_queue_construct, so a task
  // submitted by a program (or test) that never built the queue waits in it harmlessly.
  TaskListNode list{nullptr, &list, &list};
  // The running worker: none before task_queue_start, after the shutdown, or when its thread
  // could not start (a hand-off is then refused and the task ends). Main thread only.
  std::shared_ptr<TaskWorker> worker;
};

extern TaskQueue task_queue_a;  // sessions, score writes, leaderboard and friends reads
extern TaskQueue task_queue_b;  // profile reads and writes, achievement writes and listing

// How long the orderly shutdown waits, in all, for the workers and the closer to end.
inline constexpr uint32_t kOnlineStopWaitMs = 250;

// Orderly shutdown: asks the workers and the closer to stop and waits for them, at most max_ms
// in all (zev::kernel::kInfinite: until they end). One still running then (held in a step the host never
// finishes, or kept off its core) is left to end on its own; a later online_init starts new
// threads beside it. The queues' lists are left for their exit routines. A second call does
// nothing.
void online_shutdown(uint32_t max_ms = kOnlineStopWaitMs);
// Close of the window: pumps queue B until it is idle or max_ms passed; false (logged with what
// is lost) when it was not idle in time.
bool online_drain_queue_b(uint32_t max_ms);

TaskQueue* task_queue_construct(TaskQueue* queue);
bool task_queue_start(TaskQueue* queue);
// Exit routine of a queue: deletes the listed tasks (newest first) and unlinks the list head.
void task_queue_teardown(void* queue);
void task_queue_destroy(TaskListNode* head);

// Main thread only. A null task is ignored.
void task_queue_submit(OnlineTask* task);
void task_queue_submit_b(OnlineTask* task);
void task_queue_append(TaskListNode* head, TaskListNode* node);

void task_queue_pump(TaskQueue* queue);
void task_queue_finish_current(TaskQueue* queue);

// Called by a task's own Step: hands the next step to the queue's worker. False (worker_state 0)
// when the worker's slot is taken.
bool task_run_on_worker(OnlineTask* task);
bool task_post_work(TaskQueue* queue, OnlineTask* task);

void task_list_remove(TaskListNode* node);
void task_list_insert_tail(TaskListNode* node, TaskListNode* head);
OnlineTask* task_list_pop_front(TaskListNode* head);
OnlineTask* task_list_pop_back(TaskListNode* head);

// The end of a step that started an asynchronous call with the task's record: true (the next
// step runs once the call completes) when the call answered pending; otherwise the task's Error
// with the answer, and false.
bool task_await_call(OnlineTask* task, uint32_t answer);

bool online_queue_b_idle();
bool online_queues_idle();

// Closes the handle on the closer thread; -1 is ignored.
void handle_close_deferred(HandleWord handle);

}  // namespace title
