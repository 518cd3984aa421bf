// `EngineStageTimer`: the render callback's per-stage clock, T1 to T7 (T3 is never fed), each a
// ring of the 12 newest durations in seconds and their average.
#pragma once

#include <cstdint>

namespace title {

inline constexpr int kStageTimerCount = 7;
inline constexpr uint32_t kStageTimerSamples = 12;
inline constexpr float kStageTimerAverageScale = 1.0f / kStageTimerSamples;
static_assert(kStageTimerAverageScale == 1.0f / 12);

// Timer slots by their names (T1 = 0 ... T7 = 6).
enum StageTimerIndex : int { kT1PreRender, kT2Drain, kT3Unused, kT4Tick, kT5Graphs, kT6PostRender,
                             kT7Streamer };

struct EngineStageTimer {
  uint32_t sample_index = 0;
  float average = 0.0f;
  float samples[kStageTimerSamples] = {};
};

// The index moves on (wrapping at 12), the sample goes there, the average is recomputed.
void engine_stage_timer_add(EngineStageTimer* timer, float seconds);

// A monotonic clock in seconds for the stage timers.
double audio_seconds_now();

}  // namespace title
