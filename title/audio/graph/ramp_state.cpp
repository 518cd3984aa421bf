#include "audio/graph/ramp_state.h"

#include <cmath>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/graph/block_gain.h"
#include "audio/graph/op_state_kinds.h"

namespace title {

std::atomic<uint32_t> live_ramp_states{0};
std::atomic<uint32_t> active_ramp_states{0};
std::atomic<uint32_t> active_op_states{0};

void ramp_state_init(RampState* s, uint32_t owner, uint32_t channels, uint16_t kernels,
                     uint8_t step_mode) {
  op_state_base_construct(&s->base, kStateKindRamp, owner, channels);
  s->base.kernel_slot_count = kernels;
  s->base.kernel_slots_offset = sizeof(RampState);
  s->flag40 = 0;
  s->input_active = 0;
  s->start_offset = 0;
  s->step_mode = step_mode;
  s->unused68 = 0;
  s->last_gain = s->current_gain = s->target_gain = kZeroGain;
  s->input_value = kUnitGain;
  s->input_kind = -1;
  s->input_offset = 0xFFFFFFFFu;
  KernelSlot* slots = op_state_kernel_slots(&s->base);
  for (uint32_t i = 0; i < kernels; ++i) slots[i] = {kEmptyKernelSlot, 0};
  ++live_ramp_states;
}

void ramp_state_destroy(RampState* s) {
  // The count of every active state comes down too, or each state destroyed while sounding
  // would leave it one higher for good.
  if (s->base.active) {
    --active_ramp_states;
    --active_op_states;
  }
  --live_ramp_states;
  op_state_destroy(&s->base);
}

void ramp_state_set_target(RampState* s, float gain) {
  if (!std::isfinite(gain)) {
    AUDIO_ASSERT(false, "ramp target not finite");
    gain = kZeroGain;
  } else if (gain >= kTargetGainBound) {
    AUDIO_ASSERT(false, "ramp target at or above the bound");
    gain = std::nextafter(kTargetGainBound, 0.0f);
  }
  s->target_gain = gain;
}

void ramp_state_set_input_value(RampState* s, float value) { s->input_value = value; }

void ramp_state_set_input(RampState* s, int32_t kind, uint32_t offset) {
  s->input_kind = kind;
  s->input_offset = offset;
  s->input_active = kind != -1;
}

uint32_t ramp_state_input_prepare(RampState* s, const TickContext* tick, uint32_t count) {
  if (s->input_kind == -1) return count;
  const uint32_t next =
      op_state_assign_kernel_memory(op_state_at(tick, s->input_offset), tick, count);
  s->input_active = 0;
  return next;
}

namespace {

// A silent tick's blocks. The sample buffer area is shared by every instance: a state with
// kernels clears them, or its kernels would run over another graph's audio; one without leaves
// them, since no consumer reads a state that did not sound.
void ClearForKernels(RampState* s, float* out) {
  if (op_state_has_kernels(&s->base)) audio_clear_buffers(out, s->base.output_blocks);
}

}  // namespace

uint32_t ramp_state_process(OpStateBase* base, const TickContext* t, uint32_t audible) {
  auto* s = reinterpret_cast<RampState*>(base);
  // Once per tick: a second call would glide again from where the first one stopped (and from
  // a current gain the first one may already have advanced), shifting the whole ramp.
  if (s->base.tick_stamp == static_cast<int32_t>(t->tick_stamp)) return s->base.active;
  if (ramp_state_rest(s, t)) return 0;
  if (t->hold_released) s->current_gain = kZeroGain;
  if (t->hold_set) s->target_gain = kZeroGain;
  float from, to;
  if (!s->step_mode) {
    from = s->last_gain;
    to = std::fma(s->target_gain - s->current_gain, t->frame_position, s->current_gain);
  } else {
    to = s->target_gain;
    from = t->tick_index == 0 ? s->current_gain : s->target_gain;
  }
  {
    float* out = op_state_output(&s->base, t);
    const uint32_t channels = s->base.output_blocks;
    uint32_t sounded = 0;
    OpStateBase* input = s->input_kind != -1 ? op_state_at(t, s->input_offset) : nullptr;
    const SourceStateOps* ops = input ? op_state_source_ops(input->kind) : nullptr;
    if (s->input_active && ops) {
      ops->set_input_value(input, t, s->input_value);
      if (!audible && ops->skip) {
        // Nobody hears this voice: it keeps its place in the sound, and its blocks are cleared
        // so the kernels never run over whatever the shared buffer area held.
        sounded = ops->skip(input, out, t);
        if (!sounded) ClearForKernels(s, out);
      } else {
        sounded = ops->render(input, out, t);
      }
      if (sounded && !(from == kUnitGain && to == kUnitGain)) {
        for (uint32_t k = 0; k < channels; ++k) {
          float* block = out + k * kAudioBlockSamples;
          if (from == to) {
            buffer_block_fill4(block, block, to);
          } else {
            // A start's de-click glide rises from its sound's first sample, not the tick's.
            ramp_gain_block(block, block, from, to, s->step_mode ? 0 : s->start_offset);
          }
        }
      }
      if (!ops->is_active(input)) s->input_active = 0;
    } else {
      ClearForKernels(s, out);
    }
    if (s->base.active != (sounded ? 1 : 0)) {
      if (sounded) {
        ++active_ramp_states;
        ++active_op_states;
      } else {
        --active_ramp_states;
        --active_op_states;
      }
      s->base.active = sounded ? 1 : 0;
    }
    kernel_params_apply(&s->base, t, audible);
  }
  s->last_gain = to;
  s->start_offset = 0;
  if (t->tick_index + 1 == t->ticks_per_control_frame) s->current_gain = s->target_gain;
  return s->base.active;
}

}  // namespace title
