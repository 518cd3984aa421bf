// The audio level slots: objects report a level under a key each frame (an Attractor its mass);
// the audio layer turns each slot into a control value and forgets slots nobody refreshed.
#pragma once

#include <cstdint>

namespace title {

// Refreshes the slot holding `key`, else takes an empty slot, else replaces the first slot whose
// level is lower. Main thread.
void audio_level_slot_report(const void* key, int32_t level);

}  // namespace title
