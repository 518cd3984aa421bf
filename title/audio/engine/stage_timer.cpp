/*
 * Keeps a rolling mean of durations, summed afresh on each add so rounding errors never build up.
 */
#include "audio/engine/stage_timer.h"

#include <chrono>

namespace title {

void engine_stage_timer_add(EngineStageTimer* timer, float seconds) {
  timer->sample_index = timer->sample_index + 1 == kStageTimerSamples ? 0 : timer->sample_index + 1;
  timer->samples[timer->sample_index] = seconds;
  float sum = 0.0f;
  for (float s : timer->samples) sum += s;
  // Slots not yet filled count as 0: a lone 12 ms sample averages 1 ms.
  timer->average = sum * kStageTimerAverageScale;
}

double audio_seconds_now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

}  // namespace title
