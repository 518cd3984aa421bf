// `MultiChannelOpState`: the state of the mixing operators: l inputs of m channels each mixed
// through gain matrices into b output blocks, then E kernels. A self-describing block: the
// header stores the offsets of the kernel slots, the input slots and the two gain matrices.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/graph/op_state.h"

namespace title {

struct MultiChannelOpState {
  OpStateBase base;         // 0..39
  uint16_t input_count;     // 40: l
  uint16_t inputs_offset;   // 42: from the kernel slot list
  uint16_t channels;        // 44: m
  uint16_t outputs;         // 46: b
  uint16_t target_offset;   // 48: from the kernel slot list
  uint16_t current_offset;  // 50: from the kernel slot list
  uint32_t unused52;
  // 56: kernel slots, input slots, current gains, target gains
};
static_assert(offsetof(MultiChannelOpState, input_count) == 40);
static_assert(offsetof(MultiChannelOpState, current_offset) == 50);
static_assert(sizeof(MultiChannelOpState) == 56);

// Offsets are 16-bit: a state must stay below this size (the builder refuses larger ones).
inline constexpr uint32_t kMaxMultiChannelStateBytes = 65536;
// Gains whose magnitude reaches this make an input audible.
inline constexpr float kAudibilityThreshold = 1.0e-4f;

// 56 + 8E + 8l + 8lmb rounded up to 16 (each count its low 16 bits).
constexpr uint32_t op_state_size(uint32_t l, uint32_t m, uint32_t b, uint32_t e) {
  l &= 0xFFFFu;
  m &= 0xFFFFu;
  b &= 0xFFFFu;
  e &= 0xFFFFu;
  return ((l * (m * b + 1) + e) * 8 + 71) & ~15u;
}

// What an end-of-build gives for a state it refuses: the builder then refuses the image.
inline constexpr uint32_t kOpStateRefused = 0xFFFFFFFFu;
// The running state area size after a multi-channel state of these counts, or kOpStateRefused
// when the state would reach 64 KB (its stored offsets would wrap) or a count passes 16 bits.
uint32_t mc_state_claim(uint32_t running, uint32_t l, uint32_t m, uint32_t b, uint32_t e);

// Constructs the state; every slot unbound and every gain the zero gain.
MultiChannelOpState* op_state_init(void* block, uint32_t owner, uint16_t l, uint16_t m,
                                   uint16_t b, uint16_t e);
// Stores input slot i; an index past the input count is reported and nothing is written. 1.
uint32_t mc_state_set_input(MultiChannelOpState* state, uint32_t i, uint32_t kind,
                            uint32_t offset);
// Copies the m x b target gains of input i, row-major, from gains.
uint32_t mc_state_set_gain_row(MultiChannelOpState* state, uint32_t i, const float* gains);
void mc_state_destroy(MultiChannelOpState* state);

// The parts of the state, found from its kernel slot list (inline: the mixing ops set their
// gains through these every control frame).
inline uint8_t* mc_state_slot_base(MultiChannelOpState* state) {
  return reinterpret_cast<uint8_t*>(op_state_kernel_slots(&state->base));
}
inline ValueBinding* mc_state_inputs(MultiChannelOpState* state) {
  return reinterpret_cast<ValueBinding*>(mc_state_slot_base(state) + state->inputs_offset);
}
inline float* mc_state_current(MultiChannelOpState* state) {
  return reinterpret_cast<float*>(mc_state_slot_base(state) + state->current_offset);
}
inline float* mc_state_target(MultiChannelOpState* state) {
  return reinterpret_cast<float*>(mc_state_slot_base(state) + state->target_offset);
}
// The target gain from channel k of input i to output j. 1.
inline uint32_t mc_state_set_gain(MultiChannelOpState* state, uint32_t i, uint32_t k, uint32_t j,
                                  float gain) {
  mc_state_target(state)[(i * state->channels + k) * state->outputs + j] = gain;
  return 1;
}

extern std::atomic<uint32_t> live_mc_states;
extern std::atomic<uint32_t> active_mc_states;

}  // namespace title
