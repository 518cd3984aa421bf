// Completion of the console's asynchronous user and profile calls. A call given an XOVERLAPPED
// answers kErrorIoPending at once and leaves the record pending; the service completes it later
// (a number of presents later, see the local online service), and the caller polls.
#pragma once

#include <atomic>
#include <cstdint>

namespace zev::kernel {

// Answers of the user, profile and overlapped calls.
inline constexpr uint32_t kErrorIoIncomplete = 996;  // XGetOverlappedExtendedError while pending
inline constexpr uint32_t kErrorIoPending = 997;     // the call was started; poll its record
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorNoSuchUser = 1008;   // XUserGetXUID on a pad nobody holds
// The extended error of a write this copy of the game does not make because another copy holds
// the user folder (or its lock cannot be taken). The service said so once at its start; the
// caller need not say it again.
inline constexpr uint32_t kErrorFolderInUse = 0x800700AAu;  // busy, as a negative extended error

// The asynchronous-call record. The service writes the item count and the extended error first
// and the status last (release), so a caller that reads a final status (acquire) sees the rest.
struct XOVERLAPPED {
  std::atomic<uint32_t> InternalLow{0};  // status: kErrorIoPending while pending, then the answer
  uint32_t InternalHigh = 0;             // item count of the completed call
  uint32_t InternalContext = 0;
  uint32_t hEvent = 0;
  uint32_t pCompletionRoutine = 0;
  uint32_t dwCompletionContext = 0;
  uint32_t dwExtendedError = 0;          // 0 on success; negative values are failures
};

// The call's status now: kErrorIoPending while pending, 0 when it succeeded, else its failure.
// items, when given and the call is done, receives the item count. wait must be 0 (the title
// never waits on a call).
uint32_t XGetOverlappedResult(const XOVERLAPPED* overlapped, uint32_t* items, int32_t wait);

// 0 when the call succeeded, kErrorIoIncomplete while pending, else the failure's extended error
// (negative for a service fault, such as a failed file write).
uint32_t XGetOverlappedExtendedError(const XOVERLAPPED* overlapped);

}  // namespace zev::kernel
