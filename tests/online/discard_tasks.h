// Frees every task left in the title's two online queues (queued or current). Tests that submit
// tasks with no worker running end with this, or the tasks outlive them.
#pragma once

#include "online/online_task.h"

namespace prismora::test {

inline void DiscardOnlineTasks() {
  for (title::TaskQueue* q : {&title::task_queue_a, &title::task_queue_b}) {
    delete q->current;
    q->current = nullptr;
    title::task_queue_teardown(q);
  }
}

}  // namespace prismora::test
