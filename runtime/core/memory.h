// Guest memory: one flat 4 GB big-endian address space. The whole range is reserved at once with
// no access and pages are committed as the runtime hands regions out, so an untouched address
// faults instead of reading stale host memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zev::core {

// Guest addresses at or above this lie one page further up in host memory (the console's
// physical-memory view is offset by a page there).
inline constexpr uint32_t kHighRegionStart = 0xE0000000u;
inline constexpr uint32_t kHighRegionHostOffset = 4096;

// Host address of guest address a, given the host address of guest 0.
inline uint8_t* GuestToHost(uint8_t* base, uint32_t a) {
  return base + a + (a >= kHighRegionStart ? kHighRegionHostOffset : 0u);
}

class Memory {
 public:
  // Reserves the address space; check valid() before use.
  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  bool valid() const { return base_ != nullptr; }
  // Host address of guest address 0.
  uint8_t* virtual_membase() const { return base_; }
  uint8_t* TranslateVirtual(uint32_t guest_address) const { return GuestToHost(base_, guest_address); }

  // Makes [guest_address, guest_address + size) readable and writable (whole pages, zero-filled on
  // first touch). False when the range leaves the 4 GB space or the host refuses.
  bool Commit(uint32_t guest_address, uint32_t size);
  // True when every byte of the range has been committed.
  bool IsCommitted(uint32_t guest_address, uint32_t size) const;
  // True when any page of the range has been committed (and so may hold written bytes).
  bool AnyCommitted(uint32_t guest_address, uint32_t size) const;

  static constexpr uint32_t kPageSize = 4096;

 private:
  uint8_t* base_ = nullptr;
  size_t reserved_size_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::pair<uint64_t, uint64_t>> committed_;  // host-offset ranges [begin, end)
};

}  // namespace zev::core
