// The runtime's one global critical region. Guest reservations and interrupt-disable regions of
// translated code run under it, and runtime code that must not interleave with them takes it too.
// It is recursive: a guest thread holding it across a disable region may call runtime routines
// that take it again.
#pragma once

#include <mutex>

namespace zev::core {

class global_critical_region {
 public:
  // The process-wide lock. A failed lock throws std::system_error (the process ends).
  static std::recursive_mutex& mutex();
};

}  // namespace zev::core
