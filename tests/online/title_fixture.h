// The title's profile layer over a fresh local service: queues built, slots and settings as
// platform_init leaves them, neighbours recording.
#pragma once

#include <cstring>

#include "online/online_task.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "tests/online/neighbour_fakes.h"
#include "tests/online/online_fixture.h"

namespace prismora::test {

class TitleOnlineFixture {
 public:
  explicit TitleOnlineFixture(zev::online::OnlineServiceOptions options = {}) : service(options) {
    neighbours = NeighbourCalls{};
    title::task_queue_construct(&title::task_queue_a);
    title::task_queue_construct(&title::task_queue_b);
    std::memset(title::user_slots, 0, sizeof title::user_slots);
    title::system_ui_shown = 0;
    title::platform_init();
  }
  ~TitleOnlineFixture() {
    for (title::TaskQueue* q : {&title::task_queue_a, &title::task_queue_b}) {
      delete q->current;
      q->current = nullptr;
      title::task_queue_teardown(q);
    }
  }
  // One frame of the title's online work, then the present.
  void Frame() {
    title::platform_pump_notifications();
    title::online_pump_queues();
    service.service->FinishFileWork();
    service.service->OnPresent();
  }
  // Frames without the sign-in poll until queue B is idle (at most `limit`).
  void SettleQueueBWithoutPolls(int limit = 50) {
    for (int i = 0; i < limit && !title::online_queue_b_idle(); ++i) {
      title::online_pump_queues();
      service.service->FinishFileWork();
      service.service->OnPresent();
    }
  }
  // Frames until queue B is idle (at most `limit`).
  void SettleQueueB(int limit = 50) {
    for (int i = 0; i < limit && !title::online_queue_b_idle(); ++i) Frame();
  }
  size_t QueuedOnB() const {
    size_t n = title::task_queue_b.current != nullptr ? 1 : 0;
    for (auto* node = title::task_queue_b.list.next; node->owner != nullptr; node = node->next) ++n;
    return n;
  }

  ServiceFixture service;
};

}  // namespace prismora::test
