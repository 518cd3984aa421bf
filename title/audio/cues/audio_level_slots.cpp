/*
 * Keeps a small table of keyed levels and turns it into control values. Reports fill or refresh
 * slots during the frame; the apply step then empties those not reported since the last apply and
 * sends one value per slot.
 */
#include "audio/cues/audio_level_slots.h"

#include "audio/cues/audio_control_levels.h"
#include "audio/cues/cue_interface.h"

namespace title {

namespace {

AudioLevelSlot g_slots[kAudioLevelSlotCount];

// The key search runs over all slots first, so a key already held is not given a second slot.
// Replacement takes the first lower level, not the lowest: with 50, 30, 10, 60, 70 held, a new 40
// replaces the 30. An equal level replaces nothing.
AudioLevelSlot* ChooseSlot(uintptr_t key, int32_t level) {
  for (AudioLevelSlot& s : g_slots) {
    if (s.key == key) return &s;
  }
  for (AudioLevelSlot& s : g_slots) {
    if (s.key == 0) return &s;
  }
  for (AudioLevelSlot& s : g_slots) {
    if (s.level < level) return &s;
  }
  return nullptr;
}

}  // namespace

const AudioLevelSlot* audio_level_slots() { return g_slots; }

void audio_level_slot_report(const void* key, int32_t level) {
  const auto k = reinterpret_cast<uintptr_t>(key);
  if (AudioLevelSlot* slot = ChooseSlot(k, level)) *slot = {k, level, 1};
}

void audio_level_slots_clear() {
  for (AudioLevelSlot& s : g_slots) s = {};
}

void audio_level_slots_reset() {
  for (int32_t i = 0; i < kAudioLevelSlotCount; ++i) {
    audio_set_control(kAudioFirstLevelControl + i, kAudioLevelResetValue);
    g_slots[i] = {};
  }
}

// A mass limit of 0 or less would give an infinite ratio or not a number: the floor instead.
float audio_level_control_value(int32_t level, int32_t divisor) {
  // For example, 25 over 100 sends 0.25, and 150 over 100 sends the ceiling.
  if (divisor <= 0) return kAudioLevelFloor;
  const float x = static_cast<float>(level) / static_cast<float>(divisor);
  float value = x;
  if (x <= 0.0f) value = kAudioLevelFloor;
  if (x - kAudioOnLevel >= 0.0f) value = kAudioLevelCeiling;
  return value;
}

void audio_level_controls_apply(int32_t divisor) {
  for (int32_t i = 0; i < kAudioLevelSlotCount; ++i) {
    AudioLevelSlot& s = g_slots[i];
    // Emptying comes before the send, so a dropped slot's control falls to the floor in this same
    // step.
    if (!s.refreshed) {
      s.key = 0;
      s.level = 0;
    }
    s.refreshed = 0;
    audio_set_control(kAudioFirstLevelControl + i, audio_level_control_value(s.level, divisor));
  }
}

}  // namespace title
