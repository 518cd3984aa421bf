/*
 * Derives a clamped playback rate from sample rate and pitch, and from a rate the source frames to
 * fetch and the smoothing coefficients. It also steps the caller's rate segment and passes on the
 * end-of-data notice; no state is kept here.
 */
#include "audio/graph/sample_player.h"

#include <cmath>

#include "audio/graph/audio_op.h"
#include "audio/graph/opcodes.h"

namespace title {

float player_clamp_rate(float rate) {
  if (rate > kPlayerMaxRate) return kPlayerMaxRate;
  if (rate < kPlayerMinRate) return kPlayerMinRate;
  return rate;
}

float player_rate_for_pitch(uint32_t sample_rate, double pitch) {
  const float base = static_cast<float>(sample_rate) * kPlayerRateScale;
  return player_clamp_rate(static_cast<float>(double{base} * pitch));
}

uint32_t player_fetch_count(float rate, uint32_t limit) {
  const float n = std::fma(kPlayerBlockLength, rate, kPlayerHalf);
  if (!(n > 0.0f)) return 0;  // NaN and negative rates fetch nothing
  // Rate 1.5 gives 384.5, so 384 frames. Limiting before the cast keeps infinity and huge values
  // away from an undefined conversion.
  if (n >= static_cast<float>(limit)) return limit;
  return static_cast<uint32_t>(n);
}

// Rates up to 0.5 share one filter. At rate 1, k = atan(2), giving feedback of about -0.051 and
// gain 0.525; twice the gain equals 1 - feedback, which keeps a constant signal's level.
void player_smoothing_coefficients(float rate, float* gain, float* feedback) {
  const float b = rate > kPlayerHalf ? kPlayerHalf / rate : kPlayerUnit;
  const float k = static_cast<float>(std::atan(double{b * kSmoothingCutoffScale}));
  const float g = (k - kPlayerUnit) * (1.0f / (k + kPlayerUnit));
  *feedback = -g;
  *gain = (g + kPlayerUnit) * kPlayerHalf;
}

void player_advance_rates(float* rate_from, float* rate_to, float rate_next, uint16_t tick_index,
                          uint16_t ticks_per_control_frame) {
  // The old target becomes the new start before it is overwritten, so the rate does not jump
  // between segments.
  if (tick_index == ticks_per_control_frame - 1) {
    *rate_from = *rate_to;
    *rate_to = rate_next;
  }
}

void source_op_notify(const PlayerOwner& owner) {
  if (owner.opcode == 0 || !owner.op) return;
  switch (owner.opcode) {
    case kOpcodePolySource1: case kOpcodePolySource2: case kOpcodeSampleSet: case kOpcodeSource1:
    case kOpcodeSource2:
      if (owner.instance) {
        owner.op->source_end_of_data(owner.instance);
      } else {
        owner.op->source_notify(0);
      }
      return;
    default:
      // An op class of a tool or a test that plays a reader takes the plain notice.
      owner.op->source_notify(0);
      return;
  }
}


}  // namespace title
