// Types 7 (peaking), 9 (low shelf) and 10 (high shelf): second-order equalisers on the cookbook
// formulas, coefficients recomputed only when a parameter changed, a clamped direct form I.
#include <cmath>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

namespace {

bool unchanged(float a, float b) { return a == b; }  // a NaN on either side never compares equal

bool parameters_changed(const BiquadKernel* k) {
  return !unchanged(k->frequency, k->last_frequency) || !unchanged(k->q, k->last_q) ||
         !unchanged(k->gain, k->last_gain);
}

// Computes the coefficients of the kernel's type from its parameters. A set whose coefficients
// are not all finite (negative gain, zero q, non-finite input) is not stored: the previous
// coefficients stay and the fault is counted.
void compute_coefficients(BiquadKernel* k, float angle_variable) {
  const float omega = (k->frequency * angle_variable) * C_w1;
  const float s = kernel_sin(omega);
  const float c = kernel_cos(omega);
  k->last_frequency = k->frequency;
  k->last_q = k->q;
  k->last_gain = k->gain;

  float a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
  if (k->header.type == kKernelPeaking) {
    const float q_factor = kernel_pow(static_cast<float>(C_d2), k->q * C_qe);
    const float alpha = s / (q_factor * kPeriod);
    const float g = k->gain;
    const float r = 1.0f / (1.0f + alpha / g);
    a2 = (1.0f - alpha / g) * r;
    a1 = c * kStartAngle * r;
    b0 = (1.0f + alpha * g) * r;
    b2 = (1.0f - alpha * g) * r;
    b1 = a1;
  } else {
    const double A = k->gain;
    const double t = C_d1;
    const double beta = static_cast<double>(s) * std::sqrt(k->gain) / k->q;
    const double cd = c;
    if (k->header.type == kKernelHighShelf) {
      const double a0 = (A + t) - (A - t) * cd + beta;
      const double inv = C_d1 / a0;
      a1 = static_cast<float>(C_d2 * ((A - t) - (A + t) * cd) * inv);
      a2 = static_cast<float>(((A + t) - (A - t) * cd - beta) * inv);
      b0 = static_cast<float>(A * ((A + t) + (A - t) * cd + beta) * inv);
      b1 = static_cast<float>(C_d3 * A * ((A - t) + (A + t) * cd) * inv);
      b2 = static_cast<float>(A * ((A + t) + (A - t) * cd - beta) * inv);
    } else {
      const double a0 = (A + t) + (A - t) * cd + beta;
      const double inv = C_d1 / a0;
      a1 = static_cast<float>(C_d3 * ((A - t) + (A + t) * cd) * inv);
      a2 = static_cast<float>(((A + t) + (A - t) * cd - beta) * inv);
      b0 = static_cast<float>(A * ((A + t) - (A - t) * cd + beta) * inv);
      b1 = static_cast<float>(C_d2 * A * ((A - t) - (A + t) * cd) * inv);
      b2 = static_cast<float>(A * ((A + t) - (A - t) * cd - beta) * inv);
    }
  }
  if (!all_finite({a1, a2, b0, b1, b2})) {
    kernel_fault(KernelFault::kRejectedCoefficients, "biquad");
    return;
  }
  k->a1 = a1;
  k->a2 = a2;
  k->b0 = b0;
  k->b1 = b1;
  k->b2 = b2;
}

BiquadKernel* build(void* memory, uint32_t owner_name, uint16_t channels, KernelType type,
                    float q, float angle_variable) {
  auto* k = new (memory) BiquadKernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = static_cast<uint32_t>(type);
  k->frequency = C_f0;
  k->q = q;
  k->gain = 1.0f;
  k->clamp = kUnset;
  k->last_frequency = k->last_q = k->last_gain = kLowerBound;
  // Computed now, so no pass ever filters with coefficients nobody wrote.
  k->b0 = 1.0f;
  compute_coefficients(k, angle_variable);
  return k;
}

int update(BiquadKernel* k, float* block, float angle_variable, bool filter) {
  if (parameters_changed(k)) compute_coefficients(k, angle_variable);
  if (!filter) return 1;
  // A negative limit would pin every sample at a DC level; the limit is a magnitude.
  const float limit = std::fabs(k->clamp);
  const float b0 = k->b0, b1 = k->b1, b2 = k->b2, na1 = -k->a1, na2 = -k->a2;
  const uint32_t channels = kernel_channels(k->header.channels);
  for (uint32_t ch = 0; ch < channels; ++ch) {
    float* x = block + ch * kBlockSamples;
    float x1 = k->x1[ch], x2 = k->x2[ch], y1 = k->y1[ch], y2 = k->y2[ch];
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      const float in = x[n];
      float y = b0 * in;
      y = std::fma(b1, x1, y);
      y = std::fma(b2, x2, y);
      y = std::fma(na1, y1, y);
      y = std::fma(na2, y2, y);
      if (y < -limit) y = -limit;
      if (y > limit) y = limit;
      x[n] = y;
      x2 = x1;
      x1 = in;
      y2 = y1;
      y1 = y;
    }
    k->x1[ch] = x1;
    k->x2[ch] = x2;
    k->y1[ch] = y1;
    k->y2[ch] = y2;
  }
  // One bad block must not mute the voice for good.
  kernel_history_guard(k->x1, channels);
  kernel_history_guard(k->x2, channels);
  kernel_history_guard(k->y1, channels);
  kernel_history_guard(k->y2, channels);
  return 1;
}

}  // namespace

BiquadKernel* dsp_kernel_init_7(void* memory, uint32_t owner_name, uint16_t channels) {
  return build(memory, owner_name, channels, kKernelPeaking, 0.0f, v_angle_7);
}
BiquadKernel* dsp_kernel_init_9(void* memory, uint32_t owner_name, uint16_t channels) {
  return build(memory, owner_name, channels, kKernelLowShelf, 1.0f, v_angle_9);
}
BiquadKernel* dsp_kernel_init_10(void* memory, uint32_t owner_name, uint16_t channels) {
  // Built like the low shelf: the constructed sentinel values would give sqrt(-1).
  return build(memory, owner_name, channels, kKernelHighShelf, 1.0f, v_angle_10);
}

int dsp_kernel_update_7(BiquadKernel* k, float* block, const KernelContext&, uint8_t) {
  return update(k, block, v_angle_7, true);
}
int dsp_kernel_update_9(BiquadKernel* k, float* block, const KernelContext&, uint8_t flag) {
  return update(k, block, v_angle_9, flag != 0);
}
int dsp_kernel_update_10(BiquadKernel* k, float* block, const KernelContext&, uint8_t flag) {
  return update(k, block, v_angle_10, flag != 0);
}

}  // namespace title::kernels
