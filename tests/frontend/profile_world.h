// The front end over the real profile layer and a fresh local service: queues built, slots and
// settings as the start-up leaves them, and one frame = menu update, profile pumps, present.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "frontend/menu/menu_state.h"
#include "frontend/popup_dialog.h"
#include "online/achievement_awards.h"
#include "online/online_task.h"
#include "online/profile_tasks.h"
#include "online/user_slots.h"
#include "foundation/frame_clock.h"
#include "tests/online/discard_tasks.h"
#include "tests/online/online_fixture.h"

namespace prismora::test {

class ProfileWorld {
 public:
  explicit ProfileWorld(std::vector<std::string> faults = {}, uint32_t delay_frames = 1)
      : service(Options(std::move(faults), delay_frames)) {
    title::task_queue_construct(&title::task_queue_a);
    title::task_queue_construct(&title::task_queue_b);
    std::memset(title::user_slots, 0, sizeof title::user_slots);
    title::system_ui_shown = 0;
    title::profile_write_failed = 0;
    title::profile_write_failed_user = -1;
    title::award_failed = 0;
    title::award_failed_user = -1;
    title::award_failed_bits = 0;
    title::popup_dialog = title::DialogState{0, 0, 0, 0.0f, nullptr, nullptr, 0, 0, -1, -1, 0, 0};
    title::menu_state = title::MenuState{};
    saved_frame_time_ = title::frame_time;
    title::frame_time = 1.0f / 60.0f;
    title::platform_init();
  }
  ~ProfileWorld() {
    title::frame_time = saved_frame_time_;
    DiscardOnlineTasks();
  }
  ProfileWorld(const ProfileWorld&) = delete;
  ProfileWorld& operator=(const ProfileWorld&) = delete;

  // One frame: the menu takes `pressed` from `pad`, then the profile layer and the present.
  void Frame(uint32_t pressed = 0, int32_t pad = -1) {
    title::SessionInput input{pad, pressed, pressed, pressed, 0, 0, 0, 0};
    title::menu_update(&input);
    title::platform_pump_notifications();
    title::online_pump_queues();
    service.service->FinishFileWork();
    service.service->OnPresent();
  }
  // Frames with no input until queue B is idle (at most `limit`); the frames run.
  int SettleQueueB(int limit = 100) {
    int n = 0;
    for (; n < limit && !title::online_queue_b_idle(); ++n) Frame();
    return n;
  }

  ServiceFixture service;

 private:
  static zev::online::OnlineServiceOptions Options(std::vector<std::string> faults,
                                                   uint32_t delay_frames) {
    zev::online::OnlineServiceOptions options;
    options.faults = std::move(faults);
    options.delay_frames = delay_frames;
    return options;
  }
  float saved_frame_time_ = 0;
};

}  // namespace prismora::test
