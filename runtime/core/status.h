// Status values of runtime operations, in the console's convention: 0 is success and any value of
// 0x40000000 or above is a failure.
#pragma once

#include <cstdint>

namespace zev::core {

inline constexpr uint32_t kStatusSuccess = 0x00000000;
inline constexpr uint32_t kStatusUnsuccessful = 0xC0000001;
inline constexpr uint32_t kStatusNoSuchFile = 0xC000000F;
inline constexpr uint32_t kStatusConflictingAddresses = 0xC0000018;
inline constexpr uint32_t kStatusNoMemory = 0xC0000017;
inline constexpr uint32_t kStatusInvalidImageFormat = 0xC000007B;
inline constexpr uint32_t kStatusNotSupported = 0xC00000BB;
inline constexpr uint32_t kStatusFileCorrupt = 0xC0000102;
inline constexpr uint32_t kStatusEntryPointNotFound = 0xC0000139;
inline constexpr uint32_t kStatusInvalidState = 0xC00000E3;

inline constexpr bool StatusFailed(uint32_t status) { return status >= 0x40000000u; }

}  // namespace zev::core
