/*
 * Keeps achievement listeners under numeric ids and hands them events in registration order. The
 * id given at registration is what later removes the listener, and one mutex guards both the list
 * and the id counter.
 */
#include "runtime/core/achievement_manager.h"

namespace zev::system {

uint64_t AchievementManager::RegisterNotificationCallback(NotificationCallback callback) {
  std::lock_guard lock(mutex_);
  const uint64_t id = next_id_++;
  callbacks_.emplace_back(id, std::move(callback));
  return id;
}

void AchievementManager::UnregisterCallback(uint64_t id) {
  std::lock_guard lock(mutex_);
  // An unknown id removes nothing.
  std::erase_if(callbacks_, [id](const auto& c) { return c.first == id; });
}

void AchievementManager::Notify(const AchievementEvent& event) {
  std::lock_guard lock(mutex_);
  // A copy: a listener may unregister itself while it runs.
  auto callbacks = callbacks_;
  for (auto& [id, callback] : callbacks) callback(event);
}

}  // namespace zev::system
