// The per-kind operations the op state dispatch calls, and the operations a source state offers
// the ramp state that plays it (input value, render, still active). Source kinds of other
// libraries (and the test sine) register theirs.
#pragma once

#include <cstdint>

#include "audio/graph/op_state.h"

namespace title {

uint32_t ramp_state_process(OpStateBase* state, const TickContext* tick, uint32_t audible);
uint32_t mc_state_process(OpStateBase* state, const TickContext* tick);
uint32_t mc_state_assign_buffers(OpStateBase* state, const TickContext* tick, uint32_t position);
uint32_t mc_state_assign_kernel_memory(OpStateBase* state, const TickContext* tick,
                                       uint32_t count);

struct SourceStateOps {
  void (*set_input_value)(OpStateBase* state, const TickContext* tick, float value);
  // Renders one tick into out; non-zero when it wrote sound.
  uint32_t (*render)(OpStateBase* state, float* out, const TickContext* tick);
  uint32_t (*is_active)(const OpStateBase* state);
  // One tick for a consumer that cannot hear the source (its gains are below audibility): a
  // source that can keep its place without producing sound does so and returns 0, leaving out
  // alone; one that cannot renders as render does. Null: render is used.
  uint32_t (*skip)(OpStateBase* state, float* out, const TickContext* tick);
};

// Registers the operations of a source state kind (null removes them).
void op_state_register_source(uint32_t kind, const SourceStateOps* ops);
const SourceStateOps* op_state_source_ops(uint32_t kind);

}  // namespace title
