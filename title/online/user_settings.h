// The per-user settings record as the game reads it.
#pragma once

#include <cstdint>

namespace title {

// Bits of the option word.
inline constexpr uint32_t kOptionSteerRightStick = 0x1;
inline constexpr uint32_t kOptionAimRightStick = 0x2;
inline constexpr uint32_t kOptionBombOnShoulders = 0x4;
inline constexpr uint32_t kOptionDefaults = kOptionAimRightStick;

struct UserSettingsRecord {
  uint32_t options;  // kOption... bits; kOptionDefaults for a user without saved settings
};

// The record of the user, the index clamped to 0..3. Title thread.
UserSettingsRecord& settings_for_user(int32_t user);

}  // namespace title
