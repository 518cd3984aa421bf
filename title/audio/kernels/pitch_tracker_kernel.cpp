// Type 14: smoothed level, pitch and activity of a source, measured once per pass and averaged
// over the context's averaging period for the owner to read.
#include <cmath>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"
#include "audio/kernels/pitch_analysis.h"

namespace title::kernels {

// Turns one measured level and frequency per pass into smoothed level, pitch and activity, and
// publishes their averages per control frame. The init must run first; it sets the defaults and
// leaves the kernel disabled. An enabled pass measures the block without changing it, smooths
// against the stored state, adjusts quiet input and adds the results to three running sums. On a
// control frame's last tick the sums become the means that the getter returns, so the owner sees
// values that change once a frame.
PitchTrackerKernel* dsp_kernel_init_14(void* memory, uint32_t owner_name, uint16_t channels) {
  auto* k = new (memory) PitchTrackerKernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelPitchTracker;
  k->enabled = 0;  // off until the owner switches it on, whatever the memory held
  k->level = k->level_raw = k->activity = 0.0f;
  k->level_sum = k->pitch_sum = k->activity_sum = 0.0f;
  k->pitch = k->blend = k->output = k->pitch_scale = k->pitch_exponent = 0.5f;
  k->pitch_return_fast = k->pitch_return_slow = C_tau;
  k->level_smoothing = C_level_smoothing_14;
  k->pitch_smoothing = C_pitch_smoothing_14;
  k->level_floor = C_level_floor_14;
  k->pitch_rest = C_pitch_rest_14;
  k->blend_smoothing = C_blend_smoothing_14;
  k->low_level_threshold = C_low_level_threshold_14;
  k->high_pitch_threshold = C_high_pitch_threshold_14;
  k->activity_scale = C_activity_scale_14;
  k->gate_threshold = C_gate_threshold_14;
  k->reference_frequency = C_reference_frequency_14;
  k->level_gain = C_level_gain_14;
  k->spare = C_spare_14;
  k->spare_byte = 0;
  return k;
}

int dsp_kernel_update_14(PitchTrackerKernel* k, float* block, const KernelContext& context,
                         uint8_t) {
  // A disabled pass leaves the filters, sums and means as they were, so the getter goes on
  // returning the last means.
  if (k->enabled == 0) return 0;
  // One measurement per pass: every channel count repeats the same first run, so once is enough.
  float m = 0.0f;
  float f = 0.0f;
  pitch_level_analyse(block, v_rate_14, &f, &m);
  // A negative estimate (near DC) would make the pitch NaN for good.
  if (!(f >= 0.0f)) f = 0.0f;
  // The ratio is shaped by a power: with the initial exponent of 0.5, four times the reference
  // frequency gives 2.
  const float r = static_cast<float>(
      std::pow(static_cast<double>(f / k->reference_frequency), static_cast<double>(k->pitch_exponent)));
  const float a = m * k->level_gain;
  float s1 = k->level * k->level_smoothing + (1.0f - k->level_smoothing) * a;
  float s2 = (1.0f - k->pitch_smoothing) * r + k->pitch * k->pitch_smoothing;
  const float t = s2 * k->pitch_scale;
  // This uses the level of the previous pass, because k->level is not replaced until the branches
  // below have run.
  const float u = k->level * k->blend_smoothing + (1.0f - k->blend_smoothing) * t;
  float out = s1;
  // Quiet input with a high pitch outputs the blend instead of the level, and its pitch is drawn
  // toward rest. The level floor is not applied on this path.
  if (s1 < k->low_level_threshold && s2 > k->high_pitch_threshold) {
    out = u;
    s2 = s2 + (k->pitch_rest - s2) * k->pitch_return_fast;
  } else if (s1 < k->level_floor) {
    s2 = s2 + (k->pitch_rest - s2) * k->pitch_return_slow;
    // out keeps the level from before the floor, so the difference taken for the activity below
    // can be nonzero here.
    s1 = k->level_floor;
    if (f == 0.0f && m < k->gate_threshold) s2 = k->pitch_rest;
  }
  k->level = s1;
  k->level_raw = m;
  k->pitch = s2;
  k->blend = u;
  k->output = out;
  k->activity = m < k->gate_threshold ? 0.0f : (out - s1) * k->activity_scale;
  // These replacements reach only the sums; the smoothed state stored above keeps its own values
  // for the next pass.
  if (k->activity == 0.0f && !(s1 > k->level_floor)) {
    s1 = k->level_floor;
    s2 = k->pitch_rest;
  }
  k->level_sum += s1;
  k->pitch_sum += s2;
  k->activity_sum += k->activity;
  if (context.tick_index == static_cast<uint16_t>(context.ticks_per_control_frame - 1)) {
    k->level_mean = k->level_sum * context.frame_position_step;
    k->pitch_mean = k->pitch_sum * context.frame_position_step;
    k->activity_mean = k->activity_sum * context.frame_position_step;
    k->level_sum = k->pitch_sum = k->activity_sum = 0.0f;
  }
  return 1;
}

void pitch_tracker_set_param(PitchTrackerKernel* k, uint32_t index, float value) {
  switch (index) {
    case 0: k->level_smoothing = value; break;
    case 1: k->pitch_smoothing = value; break;
    case 2: k->level_floor = value; break;
    case 3: k->pitch_rest = value; break;
    case 4: k->activity_scale = value; break;
    default: break;
  }
}

float pitch_tracker_get_output(const PitchTrackerKernel* k, uint32_t index) {
  switch (index) {
    case 0: return k->level_mean;
    case 1: return k->pitch_mean;
    case 2: return k->activity_mean;
    default: return 0.0f;
  }
}

void pitch_tracker_set_enabled(PitchTrackerKernel* k, uint32_t index, int32_t value) {
  if (index == 0) k->enabled = value != 0 ? 1 : 0;
}

}  // namespace title::kernels
