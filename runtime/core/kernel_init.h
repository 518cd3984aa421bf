// The kernel initialiser the shell hands to the runtime's set-up.
#pragma once

namespace zev::core {

class Runtime;
class KernelState;

// Brings the console services up for the runtime: the console clock (wall or virtual, from the
// flags). The file service's folders were set by the runtime's set-up before this runs.
void InitializeKernel(Runtime* runtime, KernelState* kernel_state);

}  // namespace zev::core
