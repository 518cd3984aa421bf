// The profile layer with its queue workers and handle closer running over a fresh local service,
// and the session, view and friends' board as a new run has them; one frame pumps the queues and
// presents.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "objects/game_state.h"
#include "online/achievement_awards.h"
#include "online/friends_board.h"
#include "online/leaderboard_view.h"
#include "online/platform_services.h"
#include "online/session_tasks.h"
#include "tests/online/title_fixture.h"

namespace prismora::test {

class BoardFixture : public TitleOnlineFixture {
 public:
  explicit BoardFixture(zev::online::OnlineServiceOptions options = {})
      : TitleOnlineFixture(std::move(options)) {
    title::online_init();
    title::session_record_init(&title::session_record);
    title::leaderboard_view = title::LeaderboardView{};
    title::friends_board_init(&title::friends_board);
    title::friends_board_clear(&title::friends_board, true);
    title::award_failed = 0;
    title::award_failed_user = -1;
    title::award_failed_bits = 0;
    title::game_state.game_mode = title::kGameModeTimed;
    title::game_state.multiplayer = 0;
    title::game_state.controller_count = 0;
    neighbours.owner = 0;
    neighbours.current_user = 0;
    Settle();
  }
  ~BoardFixture() { title::online_shutdown(); }

  // Frames (with the view's refresh) until both queues are idle; false (the running tasks
  // named) when they are not within a few seconds. A frame waits a little for the workers, which
  // a loaded machine may run late.
  bool Settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (title::online_queues_idle()) return true;
      Frame();
      title::leaderboard_refresh();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (title::online_queues_idle()) return true;
    for (const title::TaskQueue* q : {&title::task_queue_a, &title::task_queue_b}) {
      if (q->current != nullptr) {
        ADD_FAILURE() << "still running: " << q->current->name << " at step " << q->current->step;
      }
    }
    return false;
  }
  // Waits until the closer has closed the service's handles (at most about a second).
  size_t HandlesLeft() {
    for (int i = 0; i < 1000 && service.service->OpenServiceHandles() != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return service.service->OpenServiceHandles();
  }
  size_t QueuedOnA() const {
    size_t n = title::task_queue_a.current != nullptr ? 1 : 0;
    for (auto* node = title::task_queue_a.list.next; node->owner != nullptr; node = node->next) ++n;
    return n;
  }
  uint64_t Xuid(int32_t pad) const { return title::user_slot_get(pad)->xuid; }
};

}  // namespace prismora::test
