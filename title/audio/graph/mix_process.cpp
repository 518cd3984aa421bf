// The mixing process of a multi-channel state: pull the inputs, clear the outputs, mix every
// input that sounds this tick through gains gliding from the current to the target matrix
// across the control frame, run the kernels, and make the targets current at the frame's end.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/graph/block_gain.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/graph/ramp_state.h"

namespace title {

namespace {
constexpr uint32_t kMaxInputs = 8192;  // more inputs cannot fit a state below 64 KB
// Gains within this keep every gain of a glide between them finite: a silent input's +0.0 times
// them is a zero. Beyond it (or NaN) a silent input is mixed as its zeros.
constexpr float kSilentGainBound = 1.0e30f;
}  // namespace

uint32_t mc_state_process(OpStateBase* base, const TickContext* t) {
  auto* s = reinterpret_cast<MultiChannelOpState*>(base);
  if (base->tick_stamp == static_cast<int32_t>(t->tick_stamp)) return base->active;
  ++op_process_count;
  const uint32_t l = s->input_count, m = s->channels, b = s->outputs;
  AUDIO_ASSERT(l <= kMaxInputs, "mixing state: more inputs than a state holds");
  ValueBinding* inputs = mc_state_inputs(s);
  float* current = mc_state_current(s);
  float* target = mc_state_target(s);

  // Bits, not bytes: inputs pull their own inputs through this frame, so a chain of mixing
  // states stacks one of these per link on the audio thread. Only the words of this state's
  // inputs are cleared (a whole set costs more than a silent mix's other work).
  const uint32_t counted = std::min(l, kMaxInputs);
  uint64_t sounded_words[kMaxInputs / 64];
  std::memset(sounded_words, 0, (counted + 63) / 64 * sizeof(uint64_t));
  const auto sounded = [&](uint32_t i) { return (sounded_words[i / 64] >> (i % 64) & 1) != 0; };
  uint32_t any = 0;
  for (uint32_t i = 0; i < counted; ++i) {
    if (inputs[i].kind == 0xFFFFFFFFu) continue;
    // A voice at rest answers silence without the call or the look at its gains.
    if (audio_value_kind_bound(&inputs[i])) {
      OpStateBase* input = op_state_at(t, inputs[i].offset);
      if (input->kind == kStateKindRamp &&
          ramp_state_rest(reinterpret_cast<RampState*>(input), t)) {
        continue;
      }
      // A mix already run this tick (a player at rest stamps its mix so) would answer its
      // activity from the stamp, and takes no hint: neither the gains nor the call are needed.
      if (input->kind == kStateKindMultiChannel && !input->in_pass &&
          input->tick_stamp == static_cast<int32_t>(t->tick_stamp)) {
        const uint64_t bit = input->active != 0 ? 1 : 0;
        sounded_words[i / 64] |= bit << (i % 64);
        any |= static_cast<uint32_t>(bit);
        continue;
      }
    }
    // Magnitudes: a phase-inverting gain is as audible as its positive twin. The current gains
    // count too: an input fading out to silence is heard until the frame ends, and an inaudible
    // input only keeps its place (its sound is not made). A NaN gain is not audible.
    uint32_t audible = 0;
    for (uint32_t g = i * m * b; g < (i + 1) * m * b && !audible; ++g) {
      audible = std::fabs(target[g]) >= kAudibilityThreshold ||
                std::fabs(current[g]) >= kAudibilityThreshold;
    }
    const uint64_t bit = audio_value_kind_eval_a(&inputs[i], t, audible) != 0 ? 1 : 0;
    sounded_words[i / 64] |= bit << (i % 64);
    any |= static_cast<uint32_t>(bit);
  }

  // Each output block is cleared when it is first mixed into; one nothing was mixed into is
  // cleared at the end, unless no block was: a mix without kernels then leaves its blocks
  // unwritten, as one that did not sound (read by nobody) or as one whose sound is +0.0 (its
  // consumers told so). More blocks than the mask tracks are cleared at once, as before.
  float* out = op_state_output(base, t);
  const uint32_t blocks = base->output_blocks;
  const bool kernels = op_state_has_kernels(base);
  const bool tracked = blocks <= 64;
  const uint64_t all = !tracked ? 0 : blocks == 64 ? ~uint64_t{0} : (uint64_t{1} << blocks) - 1;
  uint64_t unwritten = all;
  if (!tracked && (any || kernels)) audio_clear_buffers(out, blocks);
  for (uint32_t i = 0; any && i < counted; ++i) {
    if (!sounded(i)) continue;
    const float* in = audio_value_kind_eval_b(&inputs[i], t);
    if (!in) continue;
    const bool silent = audio_value_kind_silent(&inputs[i], t);
    for (uint32_t k = 0; k < m; ++k) {
      const float* source = silent ? audio_zero_block() : in + k * kAudioBlockSamples;
      for (uint32_t j = 0; j < b && j < blocks; ++j) {
        float* block = out + j * kAudioBlockSamples;
        const uint32_t g = (i * m + k) * b + j;
        if (t->hold_released) current[g] = kZeroGain;
        if (t->hold_set) target[g] = kZeroGain;
        const float tg = target[g], c = current[g];
        const bool glides = tg != c || std::isnan(tg) || std::isnan(c);
        if (!glides && tg == kZeroGain) continue;
        // +0.0 times a finite gain is a zero, and adding a zero changes no sum begun at +0.0:
        // such a sum never holds -0.0 (x + -x is +0.0), the one value a +0.0 would turn.
        if (silent && std::fabs(tg) <= kSilentGainBound && std::fabs(c) <= kSilentGainBound) {
          continue;
        }
        if (tracked && (unwritten >> j & 1) != 0) {
          audio_clear_buffers(block, 1);
          unwritten &= ~(uint64_t{1} << j);
        }
        if (glides) {
          const float d = tg - c;
          const float g0 = std::fma(t->frame_position, d, c);
          const float g1 = std::fma(t->frame_position + t->frame_position_step, d, c);
          gain_ramp_mac(block, block, source, &g0, &g1);
        } else if (tg == kUnitGain) {
          audio_block_add(block, block, source);
        } else {
          audio_block_madd(block, block, source, &tg);
        }
      }
    }
  }
  const bool untouched = tracked && unwritten == all;
  base->output_silent = untouched && any && !kernels ? 1 : 0;
  if (tracked && (!untouched || kernels)) {
    for (uint32_t j = 0; j < blocks; ++j) {
      if (unwritten >> j & 1) audio_clear_buffers(out + j * kAudioBlockSamples, 1);
    }
  }
  kernel_params_apply(base, t, 1);

  if (base->active != any) {
    if (any) {
      ++active_mc_states;
      ++active_op_states;
    } else {
      --active_mc_states;
      --active_op_states;
    }
    base->active = static_cast<uint8_t>(any);
  }
  if (t->tick_index + 1 == t->ticks_per_control_frame) {
    std::memcpy(current, target, 4 * l * m * b);
  }
  return base->active;
}

}  // namespace title
