// Holds a console critical section for a scope.
#pragma once

#include "runtime/kernel/sync.h"

namespace title {

class SectionHold {
 public:
  explicit SectionHold(zev::kernel::RTL_CRITICAL_SECTION* section) : section_(section) {
    zev::kernel::RtlEnterCriticalSection(section_);
  }
  ~SectionHold() { zev::kernel::RtlLeaveCriticalSection(section_); }
  SectionHold(const SectionHold&) = delete;
  SectionHold& operator=(const SectionHold&) = delete;

 private:
  zev::kernel::RTL_CRITICAL_SECTION* section_;
};

}  // namespace title
