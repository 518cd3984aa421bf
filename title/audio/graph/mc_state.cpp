/*
 * Sizes, builds, wires and destroys an op state that mixes by a gain for each input, channel and
 * output. The header, kernel slots, input bindings and two gain tables share one block, sized
 * beforehand by mc_state_claim from the same four counts op_state_init takes. Once the inputs are
 * bound, the two assign functions walk them in order before the state takes its own share.
 */
#include "audio/graph/mc_state.h"

#include <cstring>

#include "audio/base/audio_diag.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/graph/ramp_state.h"

namespace title {

std::atomic<uint32_t> live_mc_states{0};
std::atomic<uint32_t> active_mc_states{0};

// Adds one state's size to the running total. Counts above 0xFFFF are refused because
// op_state_init takes them as 16-bit values, and a total already refused stays refused.
uint32_t mc_state_claim(uint32_t running, uint32_t l, uint32_t m, uint32_t b, uint32_t e) {
  if (l > 0xFFFFu || m > 0xFFFFu || b > 0xFFFFu || e > 0xFFFFu) return kOpStateRefused;
  // Each kernel slot, input binding and gain pair (current and target) takes 8 bytes, and the sum
  // is rounded to a multiple of 16. With l = 2, m = 2, b = 2, e = 1 that is (2 * 5 + 1) * 8 = 88,
  // plus 71 is 159, cut to 144.
  const uint64_t bytes = ((uint64_t{l} * (uint64_t{m} * b + 1) + e) * 8 + 71) & ~uint64_t{15};
  if (bytes >= kMaxMultiChannelStateBytes) return kOpStateRefused;
  const uint64_t next = uint64_t{running} + bytes;
  return next >= kOpStateRefused ? kOpStateRefused : static_cast<uint32_t>(next);
}

MultiChannelOpState* op_state_init(void* block, uint32_t owner, uint16_t l, uint16_t m,
                                   uint16_t b, uint16_t e) {
  auto* s = static_cast<MultiChannelOpState*>(block);
  op_state_base_construct(&s->base, kStateKindMultiChannel, owner, b);
  s->base.kernel_slot_count = e;
  s->base.kernel_slots_offset = sizeof(MultiChannelOpState);
  KernelSlot* slots = op_state_kernel_slots(&s->base);
  for (uint32_t i = 0; i < e; ++i) slots[i] = {kEmptyKernelSlot, 0};
  s->input_count = l;
  s->channels = m;
  s->outputs = b;
  const uint32_t gains = uint32_t{l} * m * b;
  // The tables follow the kernel slots without gaps, and the offsets are kept in 16 bits. For the
  // counts 2, 2, 2, 1 there are 8 gains: inputs at 8, current at 24, target at 56, ending at 88.
  s->inputs_offset = static_cast<uint16_t>(8 * e);
  s->current_offset = static_cast<uint16_t>(8 * e + 8 * l);
  s->target_offset = static_cast<uint16_t>(8 * e + 8 * l + 4 * gains);
  ValueBinding* inputs = mc_state_inputs(s);
  for (uint32_t i = 0; i < l; ++i) inputs[i] = {0xFFFFFFFFu, 0};
  float* target = mc_state_target(s);
  for (uint32_t i = 0; i < gains; ++i) target[i] = kZeroGain;
  // Both tables start equal, so a new state has no gain change pending.
  std::memcpy(mc_state_current(s), target, 4 * gains);
  ++live_mc_states;
  return s;
}

void mc_state_destroy(MultiChannelOpState* s) {
  // As for ramp states: a state destroyed while active leaves the count of active states.
  if (s->base.active) {
    --active_mc_states;
    --active_op_states;
  }
  --live_mc_states;
  op_state_destroy(&s->base);
}

uint32_t mc_state_set_input(MultiChannelOpState* s, uint32_t i, uint32_t kind, uint32_t offset) {
  if (i >= s->input_count) {
    AUDIO_ASSERT(false, "multi-channel input index past the input count");
    return 1;
  }
  mc_state_inputs(s)[i] = {kind, offset};
  return 1;
}

uint32_t mc_state_set_gain_row(MultiChannelOpState* s, uint32_t i, const float* gains) {
  // One row holds an input's gains: with 2 channels and 2 outputs, input 1 starts at float 4. The
  // current gains are left alone.
  const uint32_t row = uint32_t{s->channels} * s->outputs;
  std::memcpy(mc_state_target(s) + i * row, gains, 4 * row);
  return 1;
}

uint32_t mc_state_assign_buffers(OpStateBase* base, const TickContext* tick, uint32_t position) {
  auto* s = reinterpret_cast<MultiChannelOpState*>(base);
  if (!base->buffers_assigned) {
    ValueBinding* inputs = mc_state_inputs(s);
    for (uint32_t i = 0; i < s->input_count; ++i) {
      const uint32_t next = audio_value_kind_eval_c(&inputs[i], tick, position);
      if (next) position = next;  // an unbound slot gives 0: the position stays
    }
  }
  // Takes the position left by the last input that gave one.
  return op_state_first_use(base, position);
}

uint32_t mc_state_assign_kernel_memory(OpStateBase* base, const TickContext* tick,
                                       uint32_t count) {
  auto* s = reinterpret_cast<MultiChannelOpState*>(base);
  if (!base->kernel_memory_assigned) {
    ValueBinding* inputs = mc_state_inputs(s);
    for (uint32_t i = 0; i < s->input_count; ++i) {
      const uint32_t next = audio_value_kind_eval_d(&inputs[i], tick, count);
      if (next) count = next;
    }
  }
  return op_state_kernel_memory(base, tick, count);
}

}  // namespace title
