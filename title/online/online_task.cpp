#include "online/online_task.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <memory>
#include <new>
#include <optional>

#include "online/online_log.h"
#include "runtime/kernel/threads.h"

namespace title {

namespace k = zev::kernel;

TaskQueue task_queue_a;
TaskQueue task_queue_b;

namespace {

// A pending close on the closer's stack.
struct CloseNode {
  CloseNode* next;
  HandleWord handle;
};

// The handle closer: pending closes, pushed and popped at the top (guarded by lock).
struct HandleCloser : OnlineThread {
  CloseNode* top = nullptr;
};

// The running closer; none before online_init and after the shutdown. Guarded by closer_guard,
// since a task's end (and so a deferred close) may come from any thread.
CriticalSection closer_guard;
std::shared_ptr<HandleCloser> closer;
bool online_started = false;

constexpr HandleWord kInvalidHandle = k::kInvalidHandleValue;
// Pause between pumps while the close waits for queue B.
constexpr uint32_t kDrainPumpSleepMs = 1;

// The thread of one start, on its own share of its state: waits to be woken, does the work
// handed over (Serve: one piece; false when none waits) and ends once asked. The stop is read
// before the work is taken, so work handed over before the stop was seen is still done.
template <typename State, bool (*Serve)(State&)>
uint32_t online_thread_entry(void* parameter) {
  const std::shared_ptr<State> self = [parameter] {
    std::unique_ptr<std::shared_ptr<State>> share(static_cast<std::shared_ptr<State>*>(parameter));
    return std::move(*share);
  }();
  for (;;) {
    k::WaitForSingleObject(self->event, k::kInfinite);
    const bool stopping = self->stop_requested.load(std::memory_order_acquire);
    while (Serve(*self)) {
    }
    if (stopping) return 0;
  }
}

// Starts a thread on new state of its own; none (logged) when its event or thread could not be
// had.
template <typename State, bool (*Serve)(State&)>
std::shared_ptr<State> online_thread_start(const char* name) {
  auto state = std::make_shared<State>();
  event_create(&state->event, 0, 0);
  if (state->event == 0) {
    TITLE_LOG_ERROR(OnlineLog(), "The %s could not be started (no event)", name);
    return nullptr;
  }
  auto* share = new std::shared_ptr<State>(state);
  if (!thread_start(&state->thread, online_thread_entry<State, Serve>, share, 0)) {
    delete share;
    TITLE_LOG_ERROR(OnlineLog(), "The %s could not be started", name);
    return nullptr;
  }
  k::SetThreadName(state->thread, name);
  return state;
}

bool serve_posted_task(TaskWorker& worker) {
  crit_enter(&worker.lock);
  OnlineTask* task = worker.posted;
  worker.posted = nullptr;
  crit_leave(&worker.lock);
  if (task == nullptr) return false;
  const bool busy = task->Step();
  // The last access to the task: after it the main thread owns it again.
  task->worker_state.store(busy ? 2 : 3, std::memory_order_release);
  return true;
}

bool serve_close(HandleCloser& self) {
  crit_enter(&self.lock);
  CloseNode* node = self.top;
  if (node != nullptr) self.top = node->next;
  crit_leave(&self.lock);
  if (node == nullptr) return false;
  k::CloseHandle(node->handle);
  delete node;
  return true;
}

const char* worker_name(const TaskQueue* queue) {
  return queue == &task_queue_a ? "online tasks a" : "online tasks b";
}

void request_stop(OnlineThread* thread) {
  if (thread == nullptr) return;
  thread->stop_requested.store(true, std::memory_order_release);
  event_set(&thread->event);
}

// Waits for the thread to end until the deadline (none: for ever), then lets its handle go. A
// thread that does not end in time (a step the host never finishes) is left to end on its own
// instead of holding the quit past the host's grace.
void await_stop(OnlineThread* thread, const char* name,
                std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (thread == nullptr || thread->thread == 0) return;
  uint32_t wait_ms = k::kInfinite;
  if (deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *deadline - std::chrono::steady_clock::now());
    wait_ms = static_cast<uint32_t>(std::max<int64_t>(0, left.count()));
  }
  if (k::WaitForSingleObject(thread->thread, wait_ms) != k::kWaitObject0) {
    // Routine on a busy machine and nothing a player can act on: it ends by itself.
    TITLE_LOG_INFO(OnlineLog(), "The %s did not stop in time; left to end on its own", name);
  }
  thread_release(&thread->thread);
}

bool queue_idle(const TaskQueue& queue) {
  return queue.current == nullptr && queue.list.next->owner == nullptr;
}

}  // namespace

// ---- threads ----

OnlineThread::OnlineThread() { crit_init(&lock); }

OnlineThread::~OnlineThread() {
  thread_release(&thread);
  event_close_checked(&event);
}

// ---- tasks ----

OnlineTask::OnlineTask(const char* task_name) : name(task_name) {
  link.owner = this;
  link.next = &link;
  link.previous = &link;
}

OnlineTask::~OnlineTask() { task_list_remove(&link); }

bool OnlineTask::Step() { return false; }

bool OnlineTask::Update() {
  const int32_t state = worker_state.load(std::memory_order_acquire);
  if (state == 1) return true;
  if (state == 3) {
    worker_state.store(0, std::memory_order_relaxed);
    return false;
  }
  if (state == 2) worker_state.store(0, std::memory_order_relaxed);
  if (overlapped.InternalLow.load(std::memory_order_acquire) == k::kErrorIoPending) return true;
  const uint32_t extended = k::XGetOverlappedExtendedError(&overlapped);
  if (extended == 0 || continue_on_error) {
    continue_on_error = false;
    return Step();
  }
  Error(extended);
  return false;
}

void OnlineTask::Finish() {}
void OnlineTask::Error(uint32_t /*code*/) {}

// ---- lists ----

void task_list_remove(TaskListNode* node) {
  if (node->next == nullptr) return;  // never linked
  assert(node->previous->next == node && node->next->previous == node &&
         "task list node links broken");
  node->previous->next = node->next;
  node->next->previous = node->previous;
  node->next = node;
  node->previous = node;
}

void task_list_insert_tail(TaskListNode* node, TaskListNode* head) {
  task_list_remove(node);
  node->next = head;
  node->previous = head->previous;
  head->previous->next = node;
  head->previous = node;
}

OnlineTask* task_list_pop_front(TaskListNode* head) {
  TaskListNode* node = head->next;
  if (node->owner == nullptr) return nullptr;
  task_list_remove(node);
  return node->owner;
}

OnlineTask* task_list_pop_back(TaskListNode* head) {
  TaskListNode* node = head->previous;
  if (node->owner == nullptr) return nullptr;
  task_list_remove(node);
  return node->owner;
}

// ---- queues ----

TaskQueue* task_queue_construct(TaskQueue* queue) {
  queue->current = nullptr;
  queue->list.owner = nullptr;
  queue->list.next = &queue->list;
  queue->list.previous = &queue->list;
  // The worker is online_init's and online_shutdown's: none until the first start.
  return queue;
}

bool task_queue_start(TaskQueue* queue) {
  queue->worker = online_thread_start<TaskWorker, serve_posted_task>(worker_name(queue));
  return true;
}

void task_queue_destroy(TaskListNode* head) {
  while (OnlineTask* task = task_list_pop_back(head)) delete task;
}

void task_queue_teardown(void* object) {
  auto* queue = static_cast<TaskQueue*>(object);
  task_queue_destroy(&queue->list);
  task_list_remove(&queue->list);
}

void task_queue_append(TaskListNode* head, TaskListNode* node) {
  task_list_insert_tail(node, head);
}

void task_queue_submit(OnlineTask* task) {
  if (task == nullptr) return;
  task->queue = &task_queue_a;
  task_queue_append(&task_queue_a.list, &task->link);
}

void task_queue_submit_b(OnlineTask* task) {
  if (task == nullptr) return;
  task->queue = &task_queue_b;
  task_queue_append(&task_queue_b.list, &task->link);
}

void online_pump_queues() {
  task_queue_pump(&task_queue_a);
  task_queue_pump(&task_queue_b);
}

void task_queue_finish_current(TaskQueue* queue) {
  if (queue->current == nullptr) return;
  queue->current->Finish();
  delete queue->current;
  queue->current = nullptr;
}

void task_queue_pump(TaskQueue* queue) {
  for (;;) {
    if (queue->current == nullptr) {
      queue->current = task_list_pop_front(&queue->list);
      if (queue->current == nullptr) return;
      if (!queue->current->Step()) {
        task_queue_finish_current(queue);
        continue;
      }
    }
    if (queue->current->Update()) return;
    task_queue_finish_current(queue);
  }
}

bool task_run_on_worker(OnlineTask* task) {
  // 0: the main thread owns the task. Posting it again while a worker has it would run one
  // task on two threads.
  assert(task->worker_state.load(std::memory_order_relaxed) == 0 &&
         "a task handed to a worker while a worker has it");
  task->worker_state.store(1, std::memory_order_relaxed);
  if (!task_post_work(task->queue, task)) {
    task->worker_state.store(0, std::memory_order_relaxed);
    return false;
  }
  return true;
}

bool task_post_work(TaskQueue* queue, OnlineTask* task) {
  TaskWorker* worker = queue->worker.get();
  if (worker == nullptr) return false;  // no worker runs: the task ends
  crit_enter(&worker->lock);
  const bool free = worker->posted == nullptr;
  if (free) {
    worker->posted = task;
    event_set(&worker->event);
  }
  crit_leave(&worker->lock);
  return free;
}

bool task_await_call(OnlineTask* task, uint32_t answer) {
  if (answer != k::kErrorIoPending) {
    task->Error(answer);
    return false;
  }
  ++task->step;
  return true;
}

bool online_queue_b_idle() { return queue_idle(task_queue_b); }

bool online_queues_idle() { return queue_idle(task_queue_a) && queue_idle(task_queue_b); }

// ---- handle closer ----

void handle_close_deferred(HandleWord handle) {
  if (handle == kInvalidHandle) return;
  crit_enter(&closer_guard);
  const std::shared_ptr<HandleCloser> target = closer;
  crit_leave(&closer_guard);
  if (target != nullptr) {
    if (auto* node = new (std::nothrow) CloseNode{nullptr, handle}) {
      // A closer that was asked to stop may already have taken its last work: the close is then
      // done here. The closer reads its stop before its last taking, so a push it would miss
      // sees the stop.
      crit_enter(&target->lock);
      const bool taken = !target->stop_requested.load(std::memory_order_acquire);
      if (taken) {
        node->next = target->top;
        target->top = node;
      }
      crit_leave(&target->lock);
      if (taken) {
        event_set(&target->event);
        return;
      }
      delete node;
    }
  }
  // No closer runs, or no memory for the node: closed at once on this thread.
  k::CloseHandle(handle);
}

// ---- start and stop ----

void online_init() {
  if (online_started) return;
  online_started = true;
  std::shared_ptr<HandleCloser> started =
      online_thread_start<HandleCloser, serve_close>("online handle closer");
  crit_enter(&closer_guard);
  closer = std::move(started);
  crit_leave(&closer_guard);
  task_queue_start(&task_queue_a);
  task_queue_start(&task_queue_b);
}

void online_shutdown(uint32_t max_ms) {
  if (!online_started) return;
  online_started = false;
  // From here on nothing new reaches these threads: hand-offs are refused and closes done at once.
  const std::shared_ptr<TaskWorker> worker_a = std::move(task_queue_a.worker);
  const std::shared_ptr<TaskWorker> worker_b = std::move(task_queue_b.worker);
  crit_enter(&closer_guard);
  const std::shared_ptr<HandleCloser> stopping_closer = std::move(closer);
  crit_leave(&closer_guard);
  // All three are asked first, so they end side by side within the one wait.
  request_stop(worker_a.get());
  request_stop(worker_b.get());
  request_stop(stopping_closer.get());
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (max_ms != k::kInfinite) {
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  }
  await_stop(worker_a.get(), "online task worker a", deadline);
  await_stop(worker_b.get(), "online task worker b", deadline);
  await_stop(stopping_closer.get(), "online handle closer", deadline);
}

void online_close() {
  online_drain_queue_b(kOnlineCloseDrainMs);
  online_shutdown();
}

bool online_drain_queue_b(uint32_t max_ms) {
  // The close measures host time: no frame is presented any more, so no frame clock advances.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  for (;;) {
    task_queue_pump(&task_queue_b);
    if (online_queue_b_idle()) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
    k::Sleep(kDrainPumpSleepMs);
  }
  int waiting = 0;
  for (TaskListNode* node = task_queue_b.list.next; node->owner != nullptr; node = node->next) {
    ++waiting;
  }
  TITLE_LOG_WARN(OnlineLog(),
                 "Profile work still pending %u ms after the close (task '%s' and %d queued); "
                 "it is lost",
                 max_ms, task_queue_b.current != nullptr ? task_queue_b.current->name : "none",
                 waiting);
  return false;
}

}  // namespace title
