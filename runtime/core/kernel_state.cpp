/*
 * Holds the process-wide pointer to the running kernel state and carries out the stop of a title.
 * The constructor publishes the state, and the free functions let title-side code reach it or the
 * close handler. A close request only runs that handler; the stop itself is TerminateTitle, which
 * raises the mark, waits for threads and then flushes.
 */
#include "runtime/core/kernel_state.h"

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "runtime/core/memory.h"
#include "runtime/kernel/title_state.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/kernel/running_threads.h"
#include "runtime/logging/logging.h"

namespace zev::core {
namespace {

std::atomic<KernelState*> g_kernel_state{nullptr};

// Guest stacks live in their own region below the device registers, one after another with an
// unmapped guard page between them.
constexpr uint32_t kStackRegionBase = 0x70000000u;
constexpr uint32_t kStackRegionEnd = 0x7F000000u;

std::mutex close_handler_mutex;
std::function<void()> close_handler;

}  // namespace

void SetTitleCloseHandler(std::function<void()> handler) {
  std::lock_guard lock(close_handler_mutex);
  close_handler = std::move(handler);
}

KernelState* kernel_state() { return g_kernel_state.load(); }

}  // namespace zev::core

namespace zev::kernel {

bool IsTitleTerminating() {
  const core::KernelState* state = core::kernel_state();
  return state != nullptr && state->IsTitleTerminating();
}

void RequestTitleClose() {
  std::function<void()> handler;
  {
    std::lock_guard lock(core::close_handler_mutex);
    // Copied out so that the handler runs without the mutex held and may itself install another
    // handler.
    handler = core::close_handler;
  }
  if (!handler) {
    ZEV_LOG_WARN(KernelLogCategory(), "The title asked to close, but no window can close");
    return;
  }
  ZEV_LOG_INFO(KernelLogCategory(), "The title asked to close its window");
  handler();
}

}  // namespace zev::kernel

namespace zev::core {

KernelState::KernelState(Runtime* runtime, Memory* memory)
    : runtime_(runtime), memory_(memory), next_stack_(kStackRegionBase) {
  g_kernel_state.store(this);
}

KernelState::~KernelState() {
  KernelState* self = this;
  // Clears the pointer only while it still names this state, so a newer state that replaced it
  // stays published.
  g_kernel_state.compare_exchange_strong(self, nullptr);
}

void KernelState::TerminateTitle(int wait_ms) {
  terminating_->store(true);
  if (wait_ms > 0) {
    const std::vector<std::string> running =
        kernel::WaitForRunningThreads(std::chrono::milliseconds(wait_ms));
    if (!running.empty()) {
      ZEV_LOG_WARN(kernel::KernelLogCategory(),
                   "{} guest thread(s) still running {} ms after the title was told to stop: {}",
                   running.size(), wait_ms, fmt::join(running, ", "));
    }
  }
  // The flushes come last so that they also cover what threads queued during the wait.
  for (auto& flush : flush_callbacks_.Snapshot()) flush();
}

uint64_t KernelState::AddTerminateFlushCallback(std::function<void()> callback) {
  return flush_callbacks_.Add(std::move(callback));
}

void KernelState::RemoveTerminateFlushCallback(uint64_t id) { flush_callbacks_.Remove(id); }

uint32_t KernelState::AllocateStack(uint32_t size) {
  // Rounds up to whole pages: 0x4100 becomes 0x5000. A size less than a page below 4 GB wraps to 0
  // and is refused below, as is 0 itself.
  size = (size + Memory::kPageSize - 1) & ~(Memory::kPageSize - 1);
  std::lock_guard lock(mutex_);
  if (size == 0 || uint64_t{next_stack_} + size + Memory::kPageSize > kStackRegionEnd) {
    ZEV_LOG_ERROR(kernel::KernelLogCategory(), "No guest stack space left for {} bytes", size);
    return 0;
  }
  const uint32_t stack = next_stack_;
  if (!memory_ || !memory_->Commit(stack, size)) return 0;
  // Advanced only after a successful commit, so a failure uses up no space. After 0x5000 bytes at
  // 0x70000000 the next stack starts at 0x70006000.
  next_stack_ += size + Memory::kPageSize;  // the guard page stays uncommitted
  return stack;
}

}  // namespace zev::core
