/*
 * Gives the title its time, either from the host's steady clock or from a virtual clock that moves
 * only when a frame is presented. StartClock reads the flags, zeroes the elapsed time and
 * registers OnPresent, which adds one frame time per present; the readers start the clock
 * themselves if nobody has. Between presents virtual time stands still, so a loop waiting for it
 * needs frames to go on.
 */
#include "runtime/kernel/tick_count.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "runtime/base/frame_events.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/logging/logging.h"

namespace zev::kernel {
namespace {

struct VirtualClock {
  std::mutex start_mutex;
  uint64_t listener_id = 0;
  std::atomic<bool> started{false};
  std::atomic<bool> active{false};
  std::atomic<uint32_t> start_ms{0};
  std::atomic<double> frame_time_seconds{kDefaultFrameTimeSeconds};
  // Milliseconds since the start. Written only by the presenting thread; a double so that a
  // frame time that is not a whole number of milliseconds does not drift.
  std::atomic<double> elapsed_ms{0.0};
};

VirtualClock& clock_state() {
  // Never deleted, so a present or a time query during process exit still finds it alive.
  static VirtualClock* c = new VirtualClock();
  return *c;
}

void OnPresent(uint64_t /*frame*/) {
  auto& c = clock_state();
  if (!c.active.load(std::memory_order_relaxed)) return;
  c.elapsed_ms.store(c.elapsed_ms.load() + c.frame_time_seconds.load() * 1000.0);
}

void EnsureStarted() {
  if (!clock_state().started.load()) StartClock();
}

uint64_t WallMicroseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

void StartClock() {
  auto& c = clock_state();
  std::lock_guard lock(c.start_mutex);
  c.active.store(cvars::virtual_clock);
  c.start_ms.store(cvars::virtual_clock_start_ms);
  c.elapsed_ms.store(0.0);
  // A restart keeps the first registration; a second one would advance the clock twice per frame.
  if (c.listener_id == 0) c.listener_id = frame::AddPresentListener(&OnPresent);
  // Set last, so a thread that sees it also sees the mode and start time stored above.
  c.started.store(true);
}

uint32_t GetTickCount() {
  EnsureStarted();
  auto& c = clock_state();
  if (!c.active.load(std::memory_order_relaxed)) {
    return static_cast<uint32_t>(WallMicroseconds() / 1000);
  }
  // Whole milliseconds passed, added modulo 2^32 as the console's count wraps.
  const auto elapsed = static_cast<uint64_t>(std::floor(c.elapsed_ms.load()));
  // With a start of 0xFFFFFFF0 and 32 ms elapsed, the 64-bit sum is cut to 0x10.
  return static_cast<uint32_t>(c.start_ms.load() + elapsed);
}

uint64_t QueryClockMicroseconds() {
  EnsureStarted();
  auto& c = clock_state();
  if (!c.active.load(std::memory_order_relaxed)) return WallMicroseconds();
  const auto elapsed_us = static_cast<uint64_t>(std::floor(c.elapsed_ms.load() * 1000.0));
  // Widened before multiplying, so this count does not wrap with the 32-bit ticks.
  return static_cast<uint64_t>(c.start_ms.load()) * 1000 + elapsed_us;
}

void SetVirtualClockFrameTime(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0) {
    ZEV_LOG_WARN(KernelLogCategory(), "Frame time {} refused; the clock keeps {} s", seconds,
                 clock_state().frame_time_seconds.load());
    return;
  }
  clock_state().frame_time_seconds.store(seconds);
}

bool VirtualClockActive() {
  EnsureStarted();
  return clock_state().active.load();
}

}  // namespace zev::kernel
