#include "runtime/core/global_critical_region.h"

namespace zev::core {

std::recursive_mutex& global_critical_region::mutex() {
  // Never destroyed: guest threads may still take it while the process exits.
  static std::recursive_mutex* m = new std::recursive_mutex();
  return *m;
}

}  // namespace zev::core
