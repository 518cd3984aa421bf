#include "runtime/online/achievement_manager.h"

namespace zev::system {

uint64_t AchievementManager::RegisterNotificationCallback(NotificationCallback callback) {
  return callbacks_.Add(std::move(callback));
}

void AchievementManager::UnregisterCallback(uint64_t id) {
  // Waits for a delivery in progress, so the callback is not running once this returns.
  std::lock_guard lock(delivery_mutex_);
  callbacks_.Remove(id);
}

void AchievementManager::Notify(const AchievementEvent& event) {
  std::lock_guard lock(delivery_mutex_);
  for (auto& callback : callbacks_.Snapshot()) callback(event);
}

}  // namespace zev::system
