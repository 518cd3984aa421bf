// A thread-safe list of callbacks, each under an id for its removal. Callers run a snapshot, so a
// callback may add or remove callbacks while it runs.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace zev {

template <typename Callback>
class CallbackList {
 public:
  // Gives the callback's id (never 0).
  uint64_t Add(Callback callback) {
    std::lock_guard lock(mutex_);
    const uint64_t id = next_id_++;
    callbacks_.emplace_back(id, std::move(callback));
    return id;
  }
  // An unknown id is ignored.
  void Remove(uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(callbacks_, [id](const auto& c) { return c.first == id; });
  }
  // The callbacks in the order they were added.
  std::vector<Callback> Snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<Callback> out;
    out.reserve(callbacks_.size());
    for (const auto& c : callbacks_) out.push_back(c.second);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<uint64_t, Callback>> callbacks_;
  uint64_t next_id_ = 1;
};

}  // namespace zev
