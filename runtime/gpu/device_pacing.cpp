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

PacingClock& CurrentClock() {
  PacingClock* clock = test_pacing_clock.load(std::memory_order_acquire);
  return clock ? *clock : steady_pacing_clock;
}

}  // namespace

void SetPacingClockForTesting(PacingClock* clock) {
  test_pacing_clock.store(clock, std::memory_order_release);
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
  if (!pacing_enabled || periods == 0 || !(refresh_hz > 0.0) || !started_) {
    started_ = true;
    last_ = now;
    return;
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(periods) / refresh_hz));
  const auto deadline = last_ + period;
  if (now >= deadline) {
    last_ = now;  // late: restart from now
    return;
  }
  clock.SleepUntil(deadline);
  last_ = deadline;
}

}  // namespace zev::gpu
