#include "runtime/core/kernel_init.h"

#include "runtime/core/runtime.h"
#include "runtime/kernel/files.h"
#include "runtime/kernel/tick_count.h"

namespace zev::kernel {

void InitializeKernel(Runtime* runtime, system::KernelState* /*kernel_state*/) {
  if (runtime) SetGameDataRoot(runtime->game_data_root());
  StartClock();
}

}  // namespace zev::kernel
