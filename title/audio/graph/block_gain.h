// Gain routines over one sample block (256 floats): constant gain, a gain that moves linearly
// across the block, and the ramped multiply-add the mixer uses. Every routine may run in place.
#pragma once

#include <cstdint>

namespace title {

// The fraction of the from-to difference one sample advances: a block covers the whole step,
// so the next block starting at `to` joins without a jump.
inline constexpr float kRampStepPerSample = 1.0f / 256.0f;

// out[i] = in[i] x gain.
void buffer_block_fill4(float* out, const float* in, float gain);
// out[i] = in[i] x (from + i x (to - from) x K), the gain fused in one rounding. With `first`
// above 0 (a sound that starts there, below 256) the gain holds `from` before it and moves from
// `from` at `first` to `to` at the block's end instead.
void ramp_gain_block(float* out, const float* in, float from, float to, uint32_t first = 0);
// out[n] = acc[n] + in[n] x (g0 + (g1 - g0) x K x n); out may be acc.
void gain_ramp_mac(float* out, const float* acc, const float* in, const float* g0,
                   const float* g1);

}  // namespace title
