// Profile settings: title settings the title writes and reads back, and the profile's own system
// settings. Both calls are asynchronous (overlapped.h).
#pragma once

#include <cstdint>

#include "runtime/online/overlapped.h"

namespace zev::kernel {

// Where a setting read came from.
inline constexpr uint32_t kSettingSourceDefault = 1;  // nothing stored: the platform's default
inline constexpr uint32_t kSettingSourceTitle = 2;    // stored by the title
// Data types.
inline constexpr uint32_t kSettingTypeInt32 = 1;
inline constexpr uint32_t kSettingTypeBinary = 6;
// Largest binary setting the service keeps.
inline constexpr uint32_t kSettingMaxBinaryBytes = 1000;

struct XUSER_DATA {
  uint32_t type = 0;  // kSettingTypeInt32 or kSettingTypeBinary
  int32_t nData = 0;  // the value of an int32 setting
  int64_t i64Data = 0;  // the value of a 64-bit integer (a session's rating property)
  struct {
    uint32_t cbData = 0;      // bytes of a binary setting
    uint8_t* pbData = nullptr;  // its bytes
  } binary;
};

struct XUSER_PROFILE_SETTING {
  uint32_t source = 0;
  uint32_t user_index = 0;
  uint32_t setting_id = 0;
  XUSER_DATA data;
};

// What a read leaves at the start of the caller's buffer; the settings and their binary bytes
// follow inside the same buffer.
struct XUSER_READ_PROFILE_SETTING_RESULT {
  uint32_t settings_count = 0;
  XUSER_PROFILE_SETTING* settings = nullptr;
};

// Reads the settings into results (results_bytes long). A buffer too small (or null) answers
// kErrorInsufficientBuffer with the size needed in *results_bytes. With an overlapped record the
// call answers kErrorIoPending and completes later with the item count = settings read; without
// one it completes before it returns (answer 0). A setting never written reads with source
// kSettingSourceDefault and no data. Other answers: kErrorInvalidParameter (bad arguments, a pad
// nobody holds), kErrorFunctionFailed.
uint32_t XUserReadProfileSettings(uint32_t title_id, uint32_t user_index, uint32_t setting_count,
                                  const uint32_t* setting_ids, uint32_t* results_bytes,
                                  XUSER_READ_PROFILE_SETTING_RESULT* results,
                                  XOVERLAPPED* overlapped);

// Writes title settings of the profile signed in on the pad. The bytes are taken when the call is
// made; the files are written on the service's thread, crash-safe. A failed file write completes
// with a negative extended error. Answers as the read does.
uint32_t XUserWriteProfileSettings(uint32_t user_index, uint32_t setting_count,
                                   const XUSER_PROFILE_SETTING* settings, XOVERLAPPED* overlapped);

}  // namespace zev::kernel
