// Words shared by every console-service family: handles, wait results, error codes.
#pragma once

#include <cstdint>

namespace zev::kernel {

// A console handle: one 32-bit word, 0 when none. Values are never reused within a run, so a
// stale copy of a closed handle names nothing instead of a newer object.
using Handle = uint32_t;

inline constexpr Handle kNullHandle = 0;
// What CreateFile gives on failure (the console's INVALID_HANDLE_VALUE).
inline constexpr Handle kInvalidHandleValue = 0xFFFFFFFFu;
// The calling thread, wherever a thread handle is taken (the console's GetCurrentThread value).
inline constexpr Handle kCurrentThreadHandle = 0xFFFFFFFEu;

// Timeouts in milliseconds; kInfinite waits for ever.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Results of WaitForSingleObject and SignalObjectAndWait.
inline constexpr uint32_t kWaitObject0 = 0;         // signalled (woken)
inline constexpr uint32_t kWaitAbandoned = 0x80;    // a mutex whose owner ended holding it
inline constexpr uint32_t kWaitTimeout = 0x102;     // the time ran out
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;  // bad handle, or an object that cannot be waited on

// Error codes of the pad, music-player and file services (GetLastError for files).
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorNegativeSeek = 131;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorBadArguments = 160;
inline constexpr uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr uint32_t kErrorFunctionFailed = 1627;

}  // namespace zev::kernel
