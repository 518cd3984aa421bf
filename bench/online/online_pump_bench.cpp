// Main-thread cost of the per-frame pump of the online task queues.
#include <benchmark/benchmark.h>

#include "online/online_task.h"
#include "runtime/online/overlapped.h"

namespace {

// A task whose call never completes: it holds its queue, as a slow platform call does.
class PendingTask : public title::OnlineTask {
 public:
  PendingTask() : OnlineTask("PendingTask") {}
  bool Step() override {
    overlapped.InternalLow.store(zev::kernel::kErrorIoPending);
    return true;
  }
};

// A task with nothing to wait for: it ends in the frame it starts.
class InstantTask : public title::OnlineTask {
 public:
  InstantTask() : OnlineTask("InstantTask") {}
};

void ResetQueues() {
  for (title::TaskQueue* q : {&title::task_queue_a, &title::task_queue_b}) {
    delete q->current;
    q->current = nullptr;
    title::task_queue_teardown(q);
    title::task_queue_construct(q);
  }
}

// A frame's pump while a pending task holds queue B and `n` tasks wait behind it.
void BM_PumpWithQueuedTasks(benchmark::State& state) {
  title::task_queue_construct(&title::task_queue_a);
  title::task_queue_construct(&title::task_queue_b);
  title::task_queue_submit_b(new PendingTask);
  for (int64_t i = 0; i < state.range(0); ++i) title::task_queue_submit_b(new InstantTask);
  title::online_pump_queues();
  for (auto _ : state) title::online_pump_queues();
  ResetQueues();
}
BENCHMARK(BM_PumpWithQueuedTasks)->Arg(0)->Arg(10)->Arg(100);

// One frame that runs `n` tasks through to their end (submission and deletion included).
void BM_PumpRunsTasksToTheEnd(benchmark::State& state) {
  title::task_queue_construct(&title::task_queue_a);
  title::task_queue_construct(&title::task_queue_b);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) title::task_queue_submit_b(new InstantTask);
    title::online_pump_queues();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ResetQueues();
}
BENCHMARK(BM_PumpRunsTasksToTheEnd)->Arg(10)->Arg(100);

}  // namespace
