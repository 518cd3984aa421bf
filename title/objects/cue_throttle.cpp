/*
 * Gates cues by elapsed milliseconds; a pair shares one gate, and its turn advances when a cue is
 * played.
 */
#include "objects/cue_throttle.h"

#include "objects/actor_services.h"

namespace title {

bool CueThrottle::ready() {
  const uint32_t now = actor_services().tick_count();
  if (now - last_ms < kCueThrottleMs) return false;
  // Refused calls leave the mark alone, so they do not prolong the wait.
  last_ms = now;
  return true;
}

void AlternatingCue::play() {
  if (!throttle.ready()) return;
  actor_play_cue(next_second != 0 ? second : first);
  next_second = next_second != 0 ? 0 : 1;
}

}  // namespace title
