/*
 * Counts presented frames and tells listeners about each one. NotifyPresent raises the count,
 * copies the listeners under the mutex and calls them after releasing it, so a listener may add or
 * remove listeners; one removed meanwhile can still receive that frame.
 */
#include "runtime/core/frame_events.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace zev::frame {
namespace {

struct State {
  std::mutex mutex;
  std::vector<std::pair<uint64_t, PresentListener>> listeners;
  uint64_t next_id = 1;
  std::atomic<uint64_t> frames{0};
};

State& state() {
  // Never destroyed, so a thread still presenting while the process exits finds it intact.
  static State* s = new State();
  return *s;
}

}  // namespace

uint64_t NotifyPresent() {
  auto& s = state();
  // fetch_add gives the old count, so the first frame is 1.
  const uint64_t frame = s.frames.fetch_add(1) + 1;
  std::vector<PresentListener> listeners;
  {
    std::lock_guard lock(s.mutex);
    listeners.reserve(s.listeners.size());
    for (auto& [id, fn] : s.listeners) listeners.push_back(fn);
  }
  for (auto& fn : listeners) fn(frame);
  return frame;
}

uint64_t PresentedFrames() { return state().frames.load(); }

uint64_t AddPresentListener(PresentListener listener) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const uint64_t id = s.next_id++;
  s.listeners.emplace_back(id, std::move(listener));
  return id;
}

void RemovePresentListener(uint64_t id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [id](const auto& l) { return l.first == id; });
}

}  // namespace zev::frame
