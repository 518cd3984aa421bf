#include "runtime/base/frame_events.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zev::frame {
namespace {

using ListenerList = std::vector<std::pair<uint64_t, PresentListener>>;

// The list is replaced, never edited, when a listener comes or goes, so a present only takes a
// reference to the current list: no copy or allocation on the per-frame path.
struct State {
  std::mutex mutex;
  std::shared_ptr<const ListenerList> listeners = std::make_shared<const ListenerList>();
  uint64_t next_id = 1;
  std::atomic<uint64_t> frames{0};
};

State& state() {
  static State* s = new State();
  return *s;
}

}  // namespace

uint64_t NotifyPresent() {
  auto& s = state();
  const uint64_t frame = s.frames.fetch_add(1) + 1;
  std::shared_ptr<const ListenerList> listeners;
  {
    std::lock_guard lock(s.mutex);
    listeners = s.listeners;
  }
  for (const auto& [id, fn] : *listeners) fn(frame);
  return frame;
}

uint64_t PresentedFrames() { return state().frames.load(); }

uint64_t AddPresentListener(PresentListener listener) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const uint64_t id = s.next_id++;
  auto updated = std::make_shared<ListenerList>(*s.listeners);
  updated->emplace_back(id, std::move(listener));
  s.listeners = std::move(updated);
  return id;
}

void RemovePresentListener(uint64_t id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto updated = std::make_shared<ListenerList>(*s.listeners);
  std::erase_if(*updated, [id](const auto& l) { return l.first == id; });
  s.listeners = std::move(updated);
}

}  // namespace zev::frame
