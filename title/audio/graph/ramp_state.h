// The ramp op state: one input rendered into the state's own output blocks and scaled by a gain
// that glides (or steps) once per control frame, then the state's kernels. Laid out by offsets
// in the instance's state area: the `OpStateBase` head, the ramp fields, the kernel slots.
#pragma once

#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "audio/graph/op_state.h"

namespace title {

inline constexpr float kZeroGain = 0.0f;
inline constexpr float kUnitGain = 1.0f;
// Targets are clamped below this (+12 dB is as loud as any mix may ask a state to play).
inline constexpr float kTargetGainBound = 4.0f;

struct RampState {
  OpStateBase base;       // 0..39
  uint8_t flag40;         // 40
  uint8_t input_active;   // 41
  uint8_t start_offset;   // 42: a start's first sample in its tick (the glide begins there)
  uint8_t step_mode;      // 43
  float last_gain;        // 44
  float current_gain;     // 48
  float target_gain;      // 52
  float input_value;      // 56
  int32_t input_kind;     // 60: -1 no input
  uint32_t input_offset;  // 64
  uint8_t unused68;       // 68
  uint8_t pad[3];
  // 72: kernel slots
};
static_assert(offsetof(RampState, last_gain) == 44);
static_assert(offsetof(RampState, input_kind) == 60);
static_assert(offsetof(RampState, input_offset) == 64);
static_assert(sizeof(RampState) == 72);

// 72 + 8 x E rounded up to 16.
constexpr uint32_t ramp_state_size(uint32_t kernels) {
  return (8 * (kernels & 0xFFFFu) + 87) & ~15u;
}

void ramp_state_init(RampState* state, uint32_t owner, uint32_t channels, uint16_t kernels,
                     uint8_t step_mode);
// Stores the target: at or above the bound it is clamped, non-finite it is the zero gain
// (both reported).
void ramp_state_set_target(RampState* state, float gain);
void ramp_state_set_input_value(RampState* state, float value);
// Binds the input (its kind and state offset) and marks it delivering.
void ramp_state_set_input(RampState* state, int32_t kind, uint32_t offset);
// The input's kernel memory claim; skipped without an input.
uint32_t ramp_state_input_prepare(RampState* state, const TickContext* tick, uint32_t count);
void ramp_state_destroy(RampState* state);

// True when the ramp rests in every tick until it is touched (a start, a target, a hold): as
// ramp_state_rest, with its gains standing at the end of a frame too.
inline bool ramp_state_settled(const RampState* s) {
  if (s->input_active | s->base.active | s->base.in_pass | s->start_offset) return false;
  const uint32_t target = std::bit_cast<uint32_t>(s->target_gain);
  if (std::bit_cast<uint32_t>(s->current_gain) != target) return false;
  // A glide between equal gains ends on the current gain, but for a -0.0 (+0.0 + -0.0).
  const float to = s->step_mode ? s->target_gain
                                : std::fma(s->target_gain - s->current_gain, 0.0f,
                                           s->current_gain);
  return std::bit_cast<uint32_t>(to) == std::bit_cast<uint32_t>(s->last_gain) &&
         !op_state_has_kernels(&s->base);
}

// True when processing the ramp this tick would change nothing but its stamp, which it then
// takes: it did not sound, no input delivers, no kernel runs, no start waits, no hold begins or
// ends, and its gains already stand (to the bit) where this tick would leave them. Most voices
// of a silent player stay so for seconds; their mix passes them over for this one check.
inline bool ramp_state_rest(RampState* s, const TickContext* t) {
  if (s->input_active | s->base.active | s->base.in_pass | s->start_offset | t->hold_released |
      t->hold_set) {
    return false;
  }
  // As the process computes the gain the tick ends on.
  const float to = s->step_mode ? s->target_gain
                                : std::fma(s->target_gain - s->current_gain, t->frame_position,
                                           s->current_gain);
  if (std::bit_cast<uint32_t>(to) != std::bit_cast<uint32_t>(s->last_gain)) return false;
  if (t->tick_index + 1 == t->ticks_per_control_frame &&
      std::bit_cast<uint32_t>(s->current_gain) != std::bit_cast<uint32_t>(s->target_gain)) {
    return false;
  }
  if (op_state_has_kernels(&s->base)) return false;
  s->base.tick_stamp = static_cast<int32_t>(t->tick_stamp);
  return true;
}

extern std::atomic<uint32_t> live_ramp_states;
extern std::atomic<uint32_t> active_ramp_states;
extern std::atomic<uint32_t> active_op_states;

}  // namespace title
