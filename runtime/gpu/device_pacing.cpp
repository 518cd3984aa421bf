/*
 * Holds presents to a fixed spacing. FramePacer::Wait turns the interval word into refresh
 * periods, sleeps until that long after the previous frame and publishes the resulting start time
 * in an atomic, which PacedFrameStartSeconds converts to seconds. Both take their time from the
 * steady clock or the one a test installed.
 */
#include "runtime/gpu/device_pacing.h"

#include <atomic>
#include <thread>

#include "runtime/gpu/device.h"

namespace zev::gpu {
namespace {

class SteadyPacingClock final : public PacingClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void SleepUntil(Clock::time_point deadline) override { std::this_thread::sleep_until(deadline); }
};

SteadyPacingClock steady_pacing_clock;
std::atomic<PacingClock*> test_pacing_clock{nullptr};
// PacedFrameStartSeconds, in the clock's ticks since its epoch (0: not paced).
std::atomic<int64_t> paced_frame_start{0};

PacingClock& CurrentClock() {
  PacingClock* clock = test_pacing_clock.load(std::memory_order_acquire);
  return clock ? *clock : steady_pacing_clock;
}

}  // namespace

void SetPacingClockForTesting(PacingClock* clock) {
  test_pacing_clock.store(clock, std::memory_order_release);
}

double PacedFrameStartSeconds() {
  const int64_t ticks = paced_frame_start.load(std::memory_order_relaxed);
  return std::chrono::duration<double>(PacingClock::Clock::duration(ticks)).count();
}

uint32_t FramePacer::PeriodsFor(uint32_t interval_word) {
  switch (interval_word) {
    case D3DPRESENT_INTERVAL_ONE: return 1;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    default: return 0;
  }
}

void FramePacer::Wait(uint32_t interval_word, double refresh_hz, bool pacing_enabled) {
  const uint32_t periods = PeriodsFor(interval_word);
  PacingClock& clock = CurrentClock();
  const auto now = clock.Now();
  const bool paced = pacing_enabled && periods != 0 && refresh_hz > 0.0;
  // The first frame has no predecessor to measure from. Unpaced frames still update last_, so
  // pacing resumes from the latest present.
  if (!paced || !started_) {
    started_ = true;
    last_ = now;
    paced_frame_start.store(paced ? now.time_since_epoch().count() : 0, std::memory_order_relaxed);
    return;
  }
  // One period at 60 Hz is about 16.67 ms, two about 33.33 ms.
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(periods) / refresh_hz));
  const auto deadline = last_ + period;
  if (now >= deadline) {
    last_ = now;  // late: restart from now
  } else {
    clock.SleepUntil(deadline);
    // The deadline is kept, not the wake-up time, so oversleeping does not add up from frame to
    // frame.
    last_ = deadline;
  }
  paced_frame_start.store(last_.time_since_epoch().count(), std::memory_order_relaxed);
}

}  // namespace zev::gpu
