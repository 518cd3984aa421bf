/*
 * Sets up and retires op states and sends the passes over them (buffer claim, kernel memory claim,
 * processing) to the code for their kind. The evaluators resolve a binding to a state in the
 * instance's area and run a pass into it; a mixing state's processing and a port's claims call
 * them again for their inputs, so a pass descends the bindings recursively. The buffer claim fixes
 * the position from which the output address is later computed, so it has to run before
 * processing.
 */
#include "audio/graph/op_state.h"

#include "audio/base/audio_diag.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/graph/port_ops.h"

namespace title {

std::atomic<uint32_t> g_live_op_states{0};
std::atomic<uint32_t> op_process_count{0};

namespace {

constexpr uint32_t kSourceKinds = 16;
const SourceStateOps* g_source_ops[kSourceKinds] = {};

}  // namespace

// Keeps the pointer, not a copy, so ops must outlive its use. A kind of 16 or more is ignored, and
// registering a kind again replaces its entry.
void op_state_register_source(uint32_t kind, const SourceStateOps* ops) {
  if (kind < kSourceKinds) g_source_ops[kind] = ops;
}

const SourceStateOps* op_state_source_ops(uint32_t kind) {
  return kind < kSourceKinds ? g_source_ops[kind] : nullptr;
}

// Clears the whole head, so the kernel slot offset and count are zero afterwards and have to be
// filled in after this call.
void op_state_base_construct(OpStateBase* state, uint32_t kind, uint32_t owner,
                             uint32_t output_blocks) {
  ++g_live_op_states;
  *state = OpStateBase{};
  state->kind = kind;
  state->output_position = 0;
  state->flag = 1;
  state->tick_stamp = kTickStampNever;
  state->output_blocks = output_blocks;
  state->owner = owner;
}

// Kind 0 marks a destroyed state, so a second call does not lower the live count again.
void op_state_destroy(OpStateBase* state) {
  if (state->kind != 0) --g_live_op_states;
  state->kind = 0;
}

// Gives the next free position, at 256 floats a block: two blocks claimed at 512 give 1024. A
// later claim on the same state gives its position back unchanged and takes nothing.
uint32_t op_state_first_use(OpStateBase* state, uint32_t position) {
  if (state->buffers_assigned) return position;
  state->output_position = position;
  state->buffers_assigned = 1;
  return position + 256 * state->output_blocks;
}

uint32_t op_state_assign_buffers(OpStateBase* state, const TickContext* tick, uint32_t position) {
  switch (state->kind) {
    case kStateKindMultiChannel: return mc_state_assign_buffers(state, tick, position);
    case kStateKindPort: {
      // A port's buffers are its input's: the claim passes to it.
      auto* port = reinterpret_cast<PortState*>(state);
      const uint32_t next = audio_value_kind_eval_c(&port->binding, tick, position);
      state->buffers_assigned = 1;
      // The evaluator gives 0 for an unbound binding, which would send the running position back
      // to the start; position is handed back instead.
      return audio_value_kind_bound(&port->binding) ? next : position;
    }
    default: return op_state_first_use(state, position);
  }
}

uint32_t op_state_assign_kernel_memory(OpStateBase* state, const TickContext* tick,
                                       uint32_t count) {
  switch (state->kind) {
    case kStateKindMultiChannel: return mc_state_assign_kernel_memory(state, tick, count);
    case kStateKindPort: {
      auto* port = reinterpret_cast<PortState*>(state);
      state->kernel_memory_assigned = 1;
      return audio_value_kind_bound(&port->binding) ? audio_value_kind_eval_d(&port->binding, tick, count) : count;
    }
    default: return op_state_kernel_memory(state, tick, count);
  }
}

uint32_t op_state_process(OpStateBase* state, const TickContext* tick, uint32_t audible) {
  switch (state->kind) {
    case kStateKindRamp: return ramp_state_process(state, tick, audible);
    case kStateKindMultiChannel: return mc_state_process(state, tick);
    case kStateKindPort: return 0;
    // A bus is not run from here: it answers 1 if its stamp is already this tick's.
    case kStateKindBus: return state->tick_stamp == static_cast<int32_t>(tick->tick_stamp);
    default: return 0;
  }
}

namespace {

// A pass reaching a state whose inputs it is still inside has followed a cycle of bindings (an
// image can bind ops to each other in a ring); it is cut there, or the pass would recurse until
// the stack ran out. Reported once.
void ReportCycle(const OpStateBase* state) {
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) {
    audio_error_printf("audio graph: op states bound in a cycle (state kind %u); cut where it "
                       "closes",
                       state->kind);
  }
}

// Runs a pass into the bound state with its cycle guard up; `cut` is the answer at a cycle.
template <typename Pass>
uint32_t Guarded(OpStateBase* state, uint32_t cut, Pass&& pass) {
  // The flag is up just while the pass runs, so a state reached along two separate branches is
  // entered twice and is not taken for a cycle. If A binds B and B binds A, the pass from B finds
  // A's flag up and gets `cut`.
  if (state->in_pass) {
    ReportCycle(state);
    return cut;
  }
  state->in_pass = 1;
  const uint32_t result = pass(state);
  state->in_pass = 0;
  return result;
}

}  // namespace

uint32_t audio_value_kind_eval_a(const ValueBinding* binding, const TickContext* tick,
                                 uint32_t audible) {
  if (!audio_value_kind_bound(binding)) return 0;
  return Guarded(op_state_at(tick, binding->offset), 0, [&](OpStateBase* state) {
    return op_state_process(state, tick, audible);
  });
}

float* audio_value_kind_eval_b(const ValueBinding* binding, const TickContext* tick) {
  if (!audio_value_kind_bound(binding)) return nullptr;
  const OpStateBase* state = op_state_at(tick, binding->offset);
  if (state->output_position == kNoBufferPosition) return nullptr;
  return op_state_output(state, tick);
}

// The flag describes the last tick the state sounded, so it counts only after
// audio_value_kind_eval_a gave non-zero in this tick, the order mc_state_process follows.
bool audio_value_kind_silent(const ValueBinding* binding, const TickContext* tick) {
  return audio_value_kind_bound(binding) && op_state_at(tick, binding->offset)->output_silent != 0;
}

uint32_t audio_value_kind_eval_c(const ValueBinding* binding, const TickContext* tick,
                                 uint32_t position) {
  if (!audio_value_kind_bound(binding)) return 0;
  // At a cycle the answer is the position passed in, so the repeated state claims nothing more;
  // the kernel memory claim does the same with its count.
  return Guarded(op_state_at(tick, binding->offset), position, [&](OpStateBase* state) {
    return op_state_assign_buffers(state, tick, position);
  });
}

uint32_t audio_value_kind_eval_d(const ValueBinding* binding, const TickContext* tick,
                                 uint32_t count) {
  if (!audio_value_kind_bound(binding)) return 0;
  return Guarded(op_state_at(tick, binding->offset), count, [&](OpStateBase* state) {
    return op_state_assign_kernel_memory(state, tick, count);
  });
}

}  // namespace title
