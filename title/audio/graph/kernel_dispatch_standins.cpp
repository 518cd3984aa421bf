// Stand-in for the kernel library's dispatch: until the kernels are linked, a kernel with an
// update is counted and leaves the blocks as they are.
#include "audio/graph/kernel_dispatch.h"

namespace title {

uint32_t g_kernel_dispatch_standin_calls = 0;

bool dsp_kernel_has_update(uint32_t type) {
  switch (type) {
    case 3: case 4: case 5: case 7: case 9: case 10: case 12: case 14: case 17: case 18:
      return true;
    default:
      return false;
  }
}

void dsp_kernel_dispatch(DspKernelHeader*, float*, const TickContext*, uint32_t) {
  ++g_kernel_dispatch_standin_calls;
}

}  // namespace title
