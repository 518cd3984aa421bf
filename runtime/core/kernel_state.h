// The kernel state: what the console kernel knows about the running title (its id, its threads,
// the achievement manager) and the orderly stop of the title.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/online/achievement_manager.h"
#include "runtime/base/callback_list.h"

namespace zev::core {
class Memory;
class Runtime;
}  // namespace zev::core

namespace zev::core {

class KernelState {
 public:
  KernelState(Runtime* runtime, Memory* memory);
  ~KernelState();
  KernelState(const KernelState&) = delete;
  KernelState& operator=(const KernelState&) = delete;

  Runtime* runtime() const { return runtime_; }
  Memory* memory() const { return memory_; }
  system::AchievementManager* achievement_manager() { return achievement_manager_.get(); }
  // A share of the manager for a thread that may outlive this state (the online service's,
  // when its stop gives up on it).
  std::shared_ptr<system::AchievementManager> shared_achievement_manager() {
    return achievement_manager_;
  }

  // The title id of the loaded image; 0 before an image is loaded.
  uint32_t title_id() const { return title_id_.load(); }
  void set_title_id(uint32_t id) { title_id_.store(id); }

  // Stops the title: raises the terminate mark that the title's loop polls, waits (at most
  // wait_ms) for every thread running title code except the caller's to return (the guest main
  // thread and every thread CreateThread started), then runs the flush callbacks in registration
  // order, so nothing the title queued for storage is lost when the process ends next. Threads
  // still running after the wait are logged by name. Safe to call more than once; later calls
  // only run the flushes again. wait_ms 0 does not wait (for a stop that cannot let the title's
  // threads end) and reports nothing.
  void TerminateTitle(int wait_ms = kTerminateWaitMs);
  // Raises the terminate mark only: the title ends its loop at its next frame boundary, and the
  // wait and the flushes stay with the TerminateTitle that follows. For a stop pinned to a frame
  // from the presenting thread, which must not wait on the title's threads.
  void RequestTitleStop() { terminating_->store(true); }
  // True once TerminateTitle began; the title ends its loop at the next frame boundary.
  bool IsTitleTerminating() const { return terminating_->load(); }
  // The same mark as a share, for a thread that may outlive this state.
  std::shared_ptr<const std::atomic<bool>> terminating_mark() const { return terminating_; }
  // Room for the title's close: it gives its queued profile writes up to 2 s after it notices
  // the stop at its next frame boundary.
  static constexpr int kTerminateWaitMs = 2400;

  // Work that must finish before the process may end (pending profile and settings writes).
  uint64_t AddTerminateFlushCallback(std::function<void()> callback);
  void RemoveTerminateFlushCallback(uint64_t id);

  // Guest stacks: commits size bytes of guest memory and gives its lowest address (0 on failure).
  uint32_t AllocateStack(uint32_t size);
  uint32_t AllocateThreadId() { return next_thread_id_.fetch_add(1); }

 private:
  Runtime* runtime_;
  Memory* memory_;
  // Shared: a thread the runtime leaves running at its end may still use them.
  const std::shared_ptr<system::AchievementManager> achievement_manager_ =
      std::make_shared<system::AchievementManager>();
  std::atomic<uint32_t> title_id_{0};
  const std::shared_ptr<std::atomic<bool>> terminating_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<uint32_t> next_thread_id_{1};

  std::mutex mutex_;
  uint32_t next_stack_ = 0;
  CallbackList<std::function<void()>> flush_callbacks_;
};

// The kernel state of the running runtime (null when none exists). Title-side code reaches the
// platform through it.
KernelState* kernel_state();

// What RequestTitleClose runs: the shell closes its window (null: nothing can close).
void SetTitleCloseHandler(std::function<void()> handler);

}  // namespace zev::core
