// Enumerators: the statistics, friends and achievement calls give a handle whose records one
// asynchronous XEnumerate copies into the caller's buffer. CloseHandle (kernel/threads.h) closes
// an enumerator as any other handle.
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_types.h"
#include "runtime/online/overlapped.h"

namespace zev::kernel {

// An enumerator that already gave its records answers this (at once, or as the record's status).
inline constexpr uint32_t kErrorNoMoreFiles = 18;

// Copies the enumerator's records into buffer (buffer_bytes long, at least the size its creating
// call gave). With an overlapped record: answers kErrorIoPending and completes later, the item
// count in the record (and in *items once done, through XGetOverlappedResult). Without one:
// completes before it returns, answer 0 and the count in *items. Other answers:
// kErrorInvalidParameter (no such enumerator, a null or short buffer), kErrorNoMoreFiles.
uint32_t XEnumerate(Handle enumerator, void* buffer, uint32_t buffer_bytes, uint32_t* items,
                    XOVERLAPPED* overlapped);

}  // namespace zev::kernel
