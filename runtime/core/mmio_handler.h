// Device registers: guest loads and stores at 0x7F000000..0x7FFFFFFF do not reach memory; the
// runtime routes them to the device that owns the register range.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace zev::core {

class MMIOHandler {
 public:
  static constexpr uint32_t kRangeStart = 0x7F000000u;
  static constexpr uint32_t kRangeEnd = 0x7FFFFFFFu;

  // Reads deliver the register word in memory (guest) byte order; writes receive host order.
  using ReadHandler = std::function<uint32_t(uint32_t address)>;
  using WriteHandler = std::function<void(uint32_t address, uint32_t value)>;

  // The process's handler (created on first use, never destroyed).
  static MMIOHandler* global_handler();

  // A device claims [base, base + size).
  void InstallRange(uint32_t base, uint32_t size, ReadHandler read, WriteHandler write);
  void RemoveRange(uint32_t base);

  // True when a device owns the address; out receives its word. An address no device owns reads
  // as 0 (logged once per address) and returns false.
  bool CheckLoad(uint32_t address, uint32_t* out);
  // True when a device took the value; a store to an address no device owns is dropped (logged).
  bool CheckStore(uint32_t address, uint32_t value);

 private:
  struct Range {
    uint32_t base;
    uint32_t size;
    ReadHandler read;
    WriteHandler write;
  };
  // The range owning the address, or null. mutex_ held.
  const Range* FindLocked(uint32_t address) const;
  // True the first time an unowned address is seen, so each is logged once. mutex_ held.
  bool FirstReportLocked(uint32_t address);

  std::mutex mutex_;
  std::vector<Range> ranges_;
  std::vector<uint32_t> reported_;
};

}  // namespace zev::core
