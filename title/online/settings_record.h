// Each user's settings record: the options, two volumes, the unlocked game modes and a progress
// value per mode slot. Four live in memory for the whole run; the profile stores the record as
// one 48-byte big-endian title setting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "objects/control_options.h"

namespace title {

struct UserSettingsRecord {
  uint32_t options;
  float volume_a;
  float volume_b;
  int32_t choice;
  uint32_t unlocked_slots;
  int32_t slot_progress[6];
  uint32_t million_bits;  // bit (1 << slot): a game of that slot's mode scored above 1,000,000
};

inline constexpr uint32_t kSettingsRecordBytes = 48;
inline constexpr uint32_t kSettingsRecordSettingId = 0x63E83FFF;
inline constexpr uint32_t kSettingsSystemSettingId = 0x10040024;
// The option word's bits and its default, kOptionDefaults, are the player controls'
// (objects/control_options.h).
inline constexpr uint32_t kSettingsDefaultOptions = kOptionDefaults;
inline constexpr uint32_t kSettingsDefaultUnlockedSlots = 2;
// Both volumes start here: loud enough to hear, with headroom for the square the cue manager
// takes.
inline constexpr float kSettingsDefaultVolume = 0.8f;
// What a stored record may hold; a loaded record is held to these.
inline constexpr uint32_t kSettingsOptionsMask = 0x7;
inline constexpr uint32_t kSettingsUnlockedMask = 0x3F;
// The largest progress value a mode slot counts to.
inline constexpr int32_t kStoredProgressMax = 1000000;

extern UserSettingsRecord user_settings[4];
extern uint8_t settings_stored[4];
extern uint8_t settings_defaults_used[4];

// The user's record; -1 and below give user 0's, 4 and above user 3's.
UserSettingsRecord* settings_for_user(int32_t user);
// Defaults into the record, both flags clear. Users outside 0..3 are ignored.
void settings_reset(int32_t user);
// Indexes above 3 (unsigned) are ignored.
void settings_mark_stored(int32_t user);
void settings_mark_defaults(int32_t user);
uint8_t settings_is_stored(int32_t user);
uint8_t settings_uses_defaults(int32_t user);

// The stored form, field by field big-endian.
std::array<uint8_t, kSettingsRecordBytes> settings_record_write(const UserSettingsRecord& record);
UserSettingsRecord settings_record_read(std::span<const uint8_t, kSettingsRecordBytes> bytes);

// Holds a loaded record to what the game can use: volumes that are not finite or outside 0..1
// take the default, options are masked to 0x7, a choice other than 0 or 1 becomes 0, unlocked
// bits are masked to 0x3F, progress is held to 0..progress_max. Each change is named in *changes
// (empty when the record was sound).
void settings_record_clamp(UserSettingsRecord* record, std::string* changes);

}  // namespace title
