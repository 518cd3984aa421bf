/*
 * Starts the console clock; both arguments are ignored.
 */
#include "runtime/core/kernel_init.h"

#include "runtime/kernel/tick_count.h"

namespace zev::core {

void InitializeKernel(Runtime* /*runtime*/, KernelState* /*kernel_state*/) {
  kernel::StartClock();
}

}  // namespace zev::core
