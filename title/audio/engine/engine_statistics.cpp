/*
 * Gathers program-wide audio counters into the record's count fields and leaves its stage times
 * untouched. Relaxed loads keep each value whole but set no order between counters.
 */
#include "audio/engine/engine_statistics.h"

#include "audio/graph/adpcm_cursor.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/op_state.h"
#include "audio/graph/ramp_state.h"
#include "audio/sources/xma_voice.h"

namespace title {

std::atomic<uint32_t> event_count{0};
std::atomic<uint32_t> engine_count{0};

namespace {

uint32_t Read(const std::atomic<uint32_t>& counter) {
  return counter.load(std::memory_order_relaxed);
}

}  // namespace

void engine_statistics_fill(AudioEngineStatistics* record, const AudioImageList& buffer_list) {
  // Each of these four counters is loaded once, so the sums below match the separate ramp and mc
  // fields even if a counter moves meanwhile: 3 mc and 2 ramp states live give states_live 5.
  const uint32_t ramp_live = Read(live_ramp_states);
  const uint32_t ramp_active = Read(active_ramp_states);
  const uint32_t mc_live = Read(live_mc_states);
  const uint32_t mc_active = Read(active_mc_states);
  record->states_live = mc_live + ramp_live;
  record->states_active = mc_active + ramp_active;
  record->ramp_states_live = ramp_live;
  record->ramp_states_active = ramp_active;
  record->mc_states_live = mc_live;
  record->mc_states_active = mc_active;
  // The cursor count is signed; a stop without a start must not read as four billion readers.
  const int32_t readers = active_sample_cursors.load(std::memory_order_relaxed);
  record->sample_readers = readers > 0 ? static_cast<uint32_t>(readers) : 0;
  record->op_states_active = Read(active_op_states);
  record->op_states_live = Read(g_live_op_states);
  record->op_processes = Read(op_process_count);
  record->xma_voices = Read(xma_voice_count);
  record->xma_streams = Read(xma_stream_count);
  // Read and reset are one atomic step, so no increment can be lost between them; a later fill
  // reports what was added since this one.
  record->events = event_count.exchange(0, std::memory_order_relaxed);
  record->engines = Read(engine_count);
  record->buffer_list_entries = static_cast<uint32_t>(buffer_list.size());
}

}  // namespace title
