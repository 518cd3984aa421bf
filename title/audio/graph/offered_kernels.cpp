/*
 * Both functions take their count from the op's kernel_slot_count and count a missing op as one
 * slot, so a list sized by summing the first has room when each bind starts at the slot the
 * previous one returned.
 */
#include "audio/graph/offered_kernels.h"

#include "audio/graph/audio_op.h"
#include "audio/graph/graph.h"

namespace title {

uint32_t graph_kernel_slots_of(const Graph* graph, uint32_t index) {
  const AudioOp* op = graph ? graph->op(index) : nullptr;
  return op ? op->kernel_slot_count() : 1;
}

uint32_t op_state_bind_offered_kernels(OpStateBase* state, uint32_t first, const AudioOp* op,
                                       const GraphInstance* instance) {
  if (!op) return first + 1;
  const uint32_t n = op->kernel_slot_count();
  for (uint32_t k = 0; k < n; ++k) {
    const OfferedKernel kernel = op->offered_kernel(instance, k);
    op_state_set_kernel_slot(state, first + k, static_cast<int32_t>(kernel.kind), kernel.ref);
  }
  return first + n;
}

}  // namespace title
