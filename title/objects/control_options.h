// The bits of a user's option word as the Player's controls read them: which stick steers, which
// aims, and whether the shoulders bomb. The word itself is the user's setting, stored by the
// online settings record (online/settings_record.h).
#pragma once

#include <cstdint>

namespace title {

inline constexpr uint32_t kOptionSteerRightStick = 0x1;
inline constexpr uint32_t kOptionAimRightStick = 0x2;
inline constexpr uint32_t kOptionBombOnShoulders = 0x4;
// The left stick steers, the right stick aims.
inline constexpr uint32_t kOptionDefaults = kOptionAimRightStick;

}  // namespace title
