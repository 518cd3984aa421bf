// The engine's statistics record: fifteen live counts of the audio objects, then six stage
// times. The counts are plain program-wide words the objects' constructors, initialisers and
// destructors move without a lock, so a record is a snapshot whose fields may stem from
// slightly different moments.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/graph/audio_image.h"

namespace title {

// Set to 0 by the engine's constructor and raised by nothing; a fill resets the first.
extern std::atomic<uint32_t> event_count;
extern std::atomic<uint32_t> engine_count;

// Six stage timers are reported (T3 is never fed), scaled from seconds to microseconds.
inline constexpr int kReportedStageTimers = 6;
inline constexpr float kStageTimeScale = 1.0e6f;
// Positions of the stage times in the record.
enum ReportedStageTime : int { kTimePreRender, kTimeDrain, kTimeTick, kTimeGraphs,
                               kTimePostRender, kTimeStreamer };

struct AudioEngineStatistics {
  uint32_t states_live;         // mc states live + ramp states live
  uint32_t states_active;       // mc states active + ramp states active
  uint32_t ramp_states_live;
  uint32_t ramp_states_active;
  uint32_t mc_states_live;
  uint32_t mc_states_active;
  uint32_t sample_readers;      // sample cursors started and not yet stopped
  uint32_t op_states_active;    // states of every kind whose active flag is set
  uint32_t op_states_live;      // state bases of every kind constructed
  uint32_t op_processes;        // op processes run in the current tick
  uint32_t xma_voices;
  uint32_t xma_streams;
  uint32_t events;              // as it was before the fill reset it
  uint32_t engines;
  uint32_t buffer_list_entries;
  float stage_times[kReportedStageTimers];  // T1, T2, T4, T5, T6, T7
};
static_assert(offsetof(AudioEngineStatistics, buffer_list_entries) == 14 * 4);
static_assert(offsetof(AudioEngineStatistics, stage_times) == 15 * 4);
static_assert(sizeof(AudioEngineStatistics) == 21 * 4);

// Fills the fifteen counts (the last from the engine's buffer list) and resets event_count.
void engine_statistics_fill(AudioEngineStatistics* record, const AudioImageList& buffer_list);

}  // namespace title
