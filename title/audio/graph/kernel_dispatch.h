// The seam between op states and the DSP kernels: the kernels themselves are their own library;
// the graph reads only a kernel's header and asks for one update per tick through here.
#pragma once

#include <cstdint>

#include "audio/graph/graph_instance.h"

namespace title {

// The header words of a kernel object the graph reads and writes.
struct DspKernelHeader {
  uint32_t class_word;
  uint32_t type;
  uint16_t channels;
  uint16_t pad;
  uint32_t length;
  uint32_t memory_position;  // written for type 18 by the kernel memory claim
};

// Kernel types that have a per-tick update.
bool dsp_kernel_has_update(uint32_t type);
// Runs one kernel's update on the state's output blocks.
void dsp_kernel_dispatch(DspKernelHeader* kernel, float* output, const TickContext* tick,
                         uint32_t flag);

}  // namespace title
