/*
 * Multiplies a block of 256 samples by a constant or linearly moving gain, or adds such a ramped
 * block onto another.
 */
#include "audio/graph/block_gain.h"

#include <cmath>

namespace title {

namespace {
constexpr int kBlock = 256;
}  // namespace

void buffer_block_fill4(float* out, const float* in, float gain) {
  for (int i = 0; i < kBlock; ++i) out[i] = in[i] * gain;
}

void ramp_gain_block(float* out, const float* in, float from, float to, uint32_t first) {
  if (first != 0) {
    // The ramp is squeezed into the samples left: with first = 192, from 0 and to 1, d is 1/64, so
    // sample 193 gets 1/64 and sample 255 gets 63/64.
    const float d = (to - from) / static_cast<float>(kBlock - static_cast<int>(first));
    for (uint32_t i = 0; i < first; ++i) out[i] = in[i] * from;
    for (uint32_t i = first; i < kBlock; ++i) {
      out[i] = in[i] * std::fma(static_cast<float>(i - first), d, from);
    }
    return;
  }
  const float d = (to - from) * kRampStepPerSample;
  for (int i = 0; i < kBlock; ++i) {
    const float g = std::fma(static_cast<float>(i), d, from);
    out[i] = in[i] * g;
  }
}

void gain_ramp_mac(float* out, const float* acc, const float* in, const float* g0,
                   const float* g1) {
  // Both gains are read before the first write to out.
  const float start = *g0;
  const float slope = (*g1 - start) * kRampStepPerSample;
  for (int n = 0; n < kBlock; ++n) {
    const float gain = start + slope * static_cast<float>(n);
    out[n] = acc[n] + in[n] * gain;
  }
}

}  // namespace title
