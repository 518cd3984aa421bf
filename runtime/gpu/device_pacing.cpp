#include "runtime/gpu/device_pacing.h"

#include <thread>

#include "runtime/gpu/device.h"

namespace zev::gpu {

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
  const auto now = Clock::now();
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
  std::this_thread::sleep_until(deadline);
  last_ = deadline;
}

}  // namespace zev::gpu
