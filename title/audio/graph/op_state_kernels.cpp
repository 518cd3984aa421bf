// An op state's kernels: the memory claim that places the delay rings, and the per-tick run of
// the kernel list over the state's output blocks. The kernels themselves are their own library;
// the graph only hands them its tick as their context.
#include "audio/graph/op_state.h"

namespace title {

kernels::KernelContext kernel_context_from_tick(const TickContext* tick) {
  kernels::KernelContext context;
  context.stamp = static_cast<int32_t>(tick->tick_stamp);
  context.ticks_per_control_frame = tick->ticks_per_control_frame;
  context.tick_index = tick->tick_index;
  context.frame_position_step = tick->frame_position_step;
  context.kernel_memory = reinterpret_cast<float*>(tick->kernel_memory_base);
  context.kernel_memory_words = tick->kernel_memory_base ? tick->kernel_memory_words : 0;
  return context;
}

uint32_t op_state_kernel_memory(OpStateBase* state, const TickContext* tick, uint32_t count) {
  if (state->kernel_memory_assigned) return count;
  const KernelSlot* slots = op_state_kernel_slots(state);
  for (uint32_t i = 0; i < state->kernel_slot_count; ++i) {
    if (slots[i].type == kEmptyKernelSlot) continue;
    auto* kernel = reinterpret_cast<kernels::DspKernel*>(tick->state_area_base + slots[i].offset);
    count = kernels::dsp_kernel_claim_memory(kernel, count);
  }
  state->kernel_memory_assigned = 1;
  return count;
}

uint32_t op_state_set_kernel_slot(OpStateBase* state, uint32_t i, int32_t type,
                                  uint32_t offset) {
  if (i >= state->kernel_slot_count) return 0;
  op_state_kernel_slots(state)[i] = {type, offset};
  return 1;
}

uint32_t kernel_params_run(OpStateBase* state, const TickContext* tick, uint32_t flag) {
  const kernels::KernelContext context = kernel_context_from_tick(tick);
  return static_cast<uint32_t>(kernels::dsp_kernel_run_list(
      op_state_kernel_slots(state), state->kernel_slot_count, &state->tick_stamp,
      tick->state_area_base, op_state_output(state, tick), context, flag != 0));
}

}  // namespace title
