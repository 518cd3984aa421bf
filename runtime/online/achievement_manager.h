// Achievement events: whoever awards an achievement tells the manager, and the manager hands the
// event to every registered listener (the shell's achievement toast).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/base/callback_list.h"

namespace zev::system {

struct AchievementEvent {
  uint32_t user_index = 0;
  uint32_t achievement_id = 0;
  std::string name;         // shown by the toast
  std::string description;
};

class AchievementManager {
 public:
  using NotificationCallback = std::function<void(const AchievementEvent&)>;

  // Adds a listener; gives its id (never 0).
  uint64_t RegisterNotificationCallback(NotificationCallback callback);
  // Removes the listener; an unknown id is ignored. After it returns the callback is not running
  // and will not run again.
  void UnregisterCallback(uint64_t id);

  // Hands the event to every listener, on the calling thread, in registration order.
  void Notify(const AchievementEvent& event);

 private:
  // Held while listeners run, so Unregister waits for them; recursive, as a listener may
  // unregister itself.
  std::recursive_mutex delivery_mutex_;
  CallbackList<NotificationCallback> callbacks_;
};

}  // namespace zev::system
