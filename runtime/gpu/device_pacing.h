// Paces presents to the video mode's refresh rate on a monotonic clock, whatever the display
// does: the title advances a fixed time per frame, so the frame rate is the game speed.
#pragma once

#include <chrono>
#include <cstdint>

namespace zev::gpu {

// What the pacers read and sleep on: the monotonic clock, unless a test installs its own.
class PacingClock {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~PacingClock() = default;
  virtual Clock::time_point Now() = 0;
  virtual void SleepUntil(Clock::time_point deadline) = 0;
};

// Test hook: every pacer uses `clock` until it is set back to null (the monotonic clock).
void SetPacingClockForTesting(PacingClock* clock);

// The moment the frame after the latest paced present starts, in seconds of the pacing clock
// since its epoch: the deadline the present slept to, or the moment a late present found itself
// past it. 0 while presents are not paced (pacing off, an immediate interval). The title places
// the sounds a frame starts from it, not from when the frame's work reaches them.
double PacedFrameStartSeconds();

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Waits until the deadline `interval` refresh periods after the previous frame, then makes that
  // deadline the previous frame. Interval words: 1, 2 and 4 mean one, two and three periods;
  // D3DPRESENT_INTERVAL_IMMEDIATE (or pacing off) never waits. A frame that is already late
  // restarts from now rather than catching up.
  void Wait(uint32_t interval_word, double refresh_hz, bool pacing_enabled);

  // Periods between deadlines for an interval word (0: immediate).
  static uint32_t PeriodsFor(uint32_t interval_word);

 private:
  bool started_ = false;
  Clock::time_point last_{};
};

}  // namespace zev::gpu
