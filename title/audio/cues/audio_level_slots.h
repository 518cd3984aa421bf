// The audio level slots: objects report a level under a key each frame (an Attractor its mass);
// the audio layer turns each slot into a control value and forgets slots nobody refreshed.
#pragma once

#include <cstdint>

namespace title {

struct AudioLevelSlot {
  uintptr_t key = 0;  // 0: empty
  int32_t level = 0;
  uint8_t refreshed = 0;
};

inline constexpr int32_t kAudioLevelSlotCount = 5;
inline constexpr int32_t kAudioFirstLevelControl = 3;  // slot i feeds control 3 + i

// The level controls' range: a ratio not above zero sends the floor, one reaching the on level
// the ceiling. The reset level is what audio_level_slots_reset sends.
inline constexpr float kAudioLevelFloor = 0.0f;
inline constexpr float kAudioLevelCeiling = 1.0f;
inline constexpr float kAudioLevelResetValue = 0.0f;

// Refreshes the slot holding `key`, else takes an empty slot, else replaces the first slot whose
// level is lower; else the report is dropped. Main thread.
void audio_level_slot_report(const void* key, int32_t level);
void audio_level_slots_clear();
// Sets controls 3 to 7 to the reset level and empties the slots.
void audio_level_slots_reset();
// The per-frame step: empties slots nobody refreshed, clears the refreshed flags and sets
// controls 3 to 7 from level / divisor (a divisor of 0 or less sends the floor).
void audio_level_controls_apply(int32_t divisor);
// The control value of one level (exposed for the tables of the tests).
float audio_level_control_value(int32_t level, int32_t divisor);

const AudioLevelSlot* audio_level_slots();

}  // namespace title
