/*
 * Reserves the guest address space as one inaccessible host mapping and opens parts of it on
 * request. Commit turns a guest range into whole host pages, makes them accessible and records
 * them in a sorted, merged list. The two queries convert their range the same way and compare it
 * with that list, which holds host offsets and is guarded by the mutex.
 */
#include "runtime/core/memory.h"

#include <sys/mman.h>

#include <algorithm>

#include "runtime/logging/logging.h"

namespace zev::core {
namespace {

// 4 GB plus the page the high region is shifted by.
constexpr size_t kReservedSize = (size_t{1} << 32) + kHighRegionHostOffset;

uint16_t memory_log_category() {
  static const uint16_t id = RegisterLogCategory("memory");
  return id;
}

// Host offsets of a guest range, which may straddle the high-region boundary; the page at the
// boundary's host side is then included as well, which is harmless.
std::pair<uint64_t, uint64_t> HostRange(uint32_t guest_address, uint32_t size) {
  const uint64_t first = guest_address + (guest_address >= kHighRegionStart ? kHighRegionHostOffset : 0);
  // The last byte, not the end, decides the shift, so a range ending exactly at the boundary stays
  // unshifted. For 0xDFFFF000 and size 0x2000 the result is 0xDFFFF000 to 0xE0002000: three host
  // pages for two guest pages. Size must not be 0.
  const uint64_t last_guest = uint64_t{guest_address} + size - 1;
  const uint64_t last = last_guest + (last_guest >= kHighRegionStart ? kHighRegionHostOffset : 0);
  const uint64_t begin = first & ~uint64_t{Memory::kPageSize - 1};
  const uint64_t end = (last + Memory::kPageSize) & ~uint64_t{Memory::kPageSize - 1};
  return {begin, end};
}

}  // namespace

Memory::Memory() {
  void* p = mmap(nullptr, kReservedSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  if (p == MAP_FAILED) {
    ZEV_LOG_ERROR(memory_log_category(), "Could not reserve the 4 GB guest address space");
    return;
  }
  base_ = static_cast<uint8_t*>(p);
  reserved_size_ = kReservedSize;
}

Memory::~Memory() {
  if (base_) munmap(base_, reserved_size_);
}

bool Memory::Commit(uint32_t guest_address, uint32_t size) {
  if (!base_) return false;
  if (size == 0) return true;
  if (uint64_t{guest_address} + size > (uint64_t{1} << 32)) {
    ZEV_LOG_ERROR(memory_log_category(), "Commit of {:08X}+{:X} leaves the guest address space",
                  guest_address, size);
    return false;
  }
  const auto [begin, end] = HostRange(guest_address, size);
  // Done before the list changes, so a range the host refuses is never recorded. Committing pages
  // again keeps their contents.
  if (mprotect(base_ + begin, end - begin, PROT_READ | PROT_WRITE) != 0) {
    ZEV_LOG_ERROR(memory_log_category(), "Commit of {:08X}+{:X} refused by the host",
                  guest_address, size);
    return false;
  }
  std::lock_guard lock(mutex_);
  committed_.emplace_back(begin, end);
  // Keep the list sorted and merged so lookups stay short.
  std::sort(committed_.begin(), committed_.end());
  std::vector<std::pair<uint64_t, uint64_t>> merged;
  for (const auto& r : committed_) {
    // Ranges that only touch merge too: [0x1000, 0x2000) and [0x2000, 0x3000) become [0x1000,
    // 0x3000).
    if (!merged.empty() && r.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, r.second);
    } else {
      merged.push_back(r);
    }
  }
  committed_ = std::move(merged);
  return true;
}

bool Memory::IsCommitted(uint32_t guest_address, uint32_t size) const {
  if (size == 0) return true;
  if (uint64_t{guest_address} + size > (uint64_t{1} << 32)) return false;
  const auto [begin, end] = HostRange(guest_address, size);
  std::lock_guard lock(mutex_);
  for (const auto& r : committed_) {
    // One entry must hold the whole range; this works for neighbouring commits because Commit
    // merges them.
    if (r.first <= begin && end <= r.second) return true;
  }
  return false;
}

bool Memory::AnyCommitted(uint32_t guest_address, uint32_t size) const {
  if (size == 0) return false;
  const auto [begin, end] = HostRange(guest_address, size);
  std::lock_guard lock(mutex_);
  for (const auto& r : committed_) {
    // Both ranges are half-open, so merely touching is no overlap.
    if (r.first < end && begin < r.second) return true;
  }
  return false;
}

}  // namespace zev::core
