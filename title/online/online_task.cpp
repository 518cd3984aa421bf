#include "online/online_task.h"

#include <cassert>
#include <chrono>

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

struct HandleCloser {
  CriticalSection lock;
  HandleWord event = 0;
  CloseNode* top = nullptr;
  HandleWord thread = 0;
  std::atomic<bool> stop_requested{false};
};

HandleCloser closer;
bool online_started = false;

constexpr HandleWord kInvalidHandle = k::kInvalidHandleValue;
// Pause between pumps while the close waits for queue B.
constexpr uint32_t kDrainPumpSleepMs = 1;

void task_worker_thread(TaskQueue* queue) {
  for (;;) {
    k::WaitForSingleObject(queue->event, k::kInfinite);
    for (;;) {
      crit_enter(&queue->lock);
      OnlineTask* task = queue->posted;
      queue->posted = nullptr;
      crit_leave(&queue->lock);
      if (task == nullptr) break;
      const bool busy = task->Step();
      // The last access to the task: after it the main thread owns it again.
      task->worker_state.store(busy ? 2 : 3, std::memory_order_release);
    }
    if (queue->stop_requested.load(std::memory_order_acquire)) return;
  }
}

uint32_t task_worker_entry(void* queue) {
  task_worker_thread(static_cast<TaskQueue*>(queue));
  return 0;
}

uint32_t handle_closer_thread(void* /*parameter*/) {
  for (;;) {
    k::WaitForSingleObject(closer.event, k::kInfinite);
    for (;;) {
      crit_enter(&closer.lock);
      CloseNode* node = closer.top;
      if (node != nullptr) closer.top = node->next;
      crit_leave(&closer.lock);
      if (node == nullptr) break;
      k::CloseHandle(node->handle);
      delete node;
    }
    if (closer.stop_requested.load(std::memory_order_acquire)) return 0;
  }
}

// How long the close waits for each worker once told to stop. A worker ends within its current
// step; one that does not (a write the host never finishes) is left to the process's end instead
// of holding the quit past the host's grace.
constexpr uint32_t kWorkerStopWaitMs = 250;

// Wakes the thread to leave and waits for it, at most kWorkerStopWaitMs.
void stop_thread(HandleWord* thread, HandleWord* event, std::atomic<bool>* stop_requested,
                 const char* name) {
  if (*thread == 0) return;
  stop_requested->store(true, std::memory_order_release);
  event_set(event);
  if (k::WaitForSingleObject(*thread, kWorkerStopWaitMs) != k::kWaitObject0) {
    // Routine on a busy machine and nothing a player can act on: the process ends it anyway.
    TITLE_LOG_INFO(OnlineLog(), "The %s did not stop within %u ms; left running", name,
                   kWorkerStopWaitMs);
  }
  thread_release(thread);
}

void task_queue_stop(TaskQueue* queue, const char* name) {
  stop_thread(&queue->worker, &queue->event, &queue->stop_requested, name);
}

bool queue_idle(const TaskQueue& queue) {
  return queue.current == nullptr && queue.list.next->owner == nullptr;
}

}  // namespace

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
  crit_init(&queue->lock);
  queue->event = kInvalidHandle;
  queue->posted = nullptr;
  queue->worker = 0;
  queue->stop_requested.store(false);
  return queue;
}

bool task_queue_start(TaskQueue* queue) {
  queue->event = 0;
  event_create(&queue->event, 0, 0);
  queue->stop_requested.store(false);
  if (!thread_start(&queue->worker, task_worker_entry, queue, 0)) {
    TITLE_LOG_ERROR(OnlineLog(), "The online task worker could not be started");
  }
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
  crit_enter(&queue->lock);
  const bool free = queue->posted == nullptr;
  if (free) {
    queue->posted = task;
    event_set(&queue->event);
  }
  crit_leave(&queue->lock);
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
  auto* node = new (std::nothrow) CloseNode{nullptr, handle};
  if (node == nullptr) {
    k::CloseHandle(handle);
    return;
  }
  crit_enter(&closer.lock);
  node->next = closer.top;
  closer.top = node;
  crit_leave(&closer.lock);
  event_set(&closer.event);
}

// ---- start and stop ----

void online_init() {
  crit_init(&closer.lock);
  closer.event = 0;
  event_create(&closer.event, 0, 0);
  closer.stop_requested.store(false);
  if (!thread_start(&closer.thread, handle_closer_thread, nullptr, 0)) {
    TITLE_LOG_ERROR(OnlineLog(), "The handle closer could not be started");
  }
  k::SetThreadName(closer.thread, "online handle closer");
  task_queue_start(&task_queue_a);
  k::SetThreadName(task_queue_a.worker, "online tasks a");
  task_queue_start(&task_queue_b);
  k::SetThreadName(task_queue_b.worker, "online tasks b");
  online_started = true;
}

void online_shutdown() {
  if (!online_started) return;
  online_started = false;
  task_queue_stop(&task_queue_a, "online task worker a");
  task_queue_stop(&task_queue_b, "online task worker b");
  stop_thread(&closer.thread, &closer.event, &closer.stop_requested, "online handle closer");
  event_close_checked(&task_queue_a.event);
  event_close_checked(&task_queue_b.event);
  event_close_checked(&closer.event);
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
