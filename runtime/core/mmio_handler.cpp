/*
 * Routes guest loads and stores of device registers to handlers installed per address range.
 * CheckLoad and CheckStore look the address up under mutex_, copy the handler out and call it once
 * the lock is released. An address without a usable handler is remembered in reported_, which both
 * directions share, so it is logged once.
 */
#include "runtime/core/mmio_handler.h"

#include <algorithm>

#include "runtime/core/cpu_log.h"
#include "runtime/logging/logging.h"

namespace zev::core {
MMIOHandler* MMIOHandler::global_handler() {
  static MMIOHandler* handler = new MMIOHandler();
  return handler;
}

void MMIOHandler::InstallRange(uint32_t base, uint32_t size, ReadHandler read, WriteHandler write) {
  std::lock_guard lock(mutex_);
  ranges_.push_back({base, size, std::move(read), std::move(write)});
}

void MMIOHandler::RemoveRange(uint32_t base) {
  std::lock_guard lock(mutex_);
  std::erase_if(ranges_, [base](const Range& r) { return r.base == base; });
}

bool MMIOHandler::CheckLoad(uint32_t address, uint32_t* out) {
  // Copied so the call below runs unlocked: a handler may then use this class itself without
  // deadlocking on mutex_.
  ReadHandler read;
  {
    std::lock_guard lock(mutex_);
    if (const Range* r = FindLocked(address)) read = r->read;
    if (!read) {
      *out = 0;
      if (FirstReportLocked(address)) {
        ZEV_LOG_WARN(CpuLogCategory(), "Read of unmapped device register {:08X}", address);
      }
      return false;
    }
  }
  *out = read(address);
  return true;
}

bool MMIOHandler::CheckStore(uint32_t address, uint32_t value) {
  WriteHandler write;
  {
    std::lock_guard lock(mutex_);
    if (const Range* r = FindLocked(address)) write = r->write;
    if (!write) {
      if (FirstReportLocked(address)) {
        ZEV_LOG_WARN(CpuLogCategory(), "Write of {:08X} to unmapped device register {:08X}", value,
                     address);
      }
      return false;
    }
  }
  write(address, value);
  return true;
}

const MMIOHandler::Range* MMIOHandler::FindLocked(uint32_t address) const {
  for (const Range& r : ranges_) {
    // Unsigned subtraction tests both bounds: with base 0x7F000100 and size 0x10, 0x7F00010F gives
    // 0xF and matches, while 0x7F0000FF wraps to 0xFFFFFFFF.
    if (address - r.base < r.size) return &r;
  }
  return nullptr;
}

bool MMIOHandler::FirstReportLocked(uint32_t address) {
  if (std::find(reported_.begin(), reported_.end(), address) != reported_.end()) return false;
  reported_.push_back(address);
  return true;
}

}  // namespace zev::core
