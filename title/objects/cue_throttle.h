// The throttle of repeating collision cues: a family plays only when at least 35 ms of the
// console's 32-bit millisecond tick have passed since it last played. The difference is taken
// unsigned, so the wrap of the tick at 2^32 changes nothing.
#pragma once

#include <cstdint>

#include "audio/cues/cue_ids.h"

namespace title {

inline constexpr uint32_t kCueThrottleMs = 35;

struct CueThrottle {
  uint32_t last_ms = 0;
  // True (and the tick noted) when the family may play now.
  bool ready();
};

// Two cues of one family that alternate, the first one first: the gate bounce (52, 51) and the
// shell deflection (64, 63).
struct AlternatingCue {
  CueId first;
  CueId second;
  CueThrottle throttle{};
  uint8_t next_second = 0;
  // Plays the next cue of the pair when the throttle allows; a throttled call plays nothing and
  // keeps the turn.
  void play();
};

}  // namespace title
