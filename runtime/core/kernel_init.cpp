#include "runtime/core/kernel_init.h"

#include "runtime/kernel/tick_count.h"

namespace zev::kernel {

void InitializeKernel(Runtime* /*runtime*/, system::KernelState* /*kernel_state*/) {
  StartClock();
}

}  // namespace zev::kernel
