// The cues played since the last clear, in order, for tests that check cue sequences; each cue is
// also logged at debug on the "cue" category. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/cues/cue_ids.h"

namespace title {

// The cues played, oldest first (at most kCueRecordLimit; older ones are dropped in a block).
const std::vector<int32_t>& audio_cues_played();
void audio_cues_clear();
// How often the cue was played since the last clear.
int32_t audio_cue_count(CueId cue_id);
// Appends one played cue (audio_play_cue does, before it plays the cue on the banks).
void audio_cue_record_append(CueId cue_id);

inline constexpr size_t kCueRecordLimit = 65536;

}  // namespace title
