// Type 4: a resonant second-order low-pass whose cutoff glides more slowly as the resonance
// grows; its gain is folded into the feed-forward coefficients and applied once.
#include <cmath>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

namespace {

// Filters each channel in place with coefficients derived from cutoff, resonance and gain. The
// init sets a starting cutoff and computes the first coefficients. Each update then steps the
// cutoff toward its target, recomputes the coefficients only when one of the three inputs differs
// from those last used, and runs the recursion. Two past inputs and two past outputs per channel
// carry the filter across block boundaries.
void compute_4(ResonantLowPassKernel* k) {
  const float q_factor = kernel_pow(static_cast<float>(C_d2), k->resonance * C_qe);
  const float omega = (k->cutoff * v_angle_4) * kAngleFactor;
  const float s = kernel_sin(omega);
  const float c = kernel_cos(omega);
  // The inputs are recorded before the finite check, so a rejected set is not retried on each pass
  // while its inputs stay equal; the previous coefficients remain in use.
  k->last_cutoff = k->cutoff;
  k->last_resonance = k->resonance;
  k->last_gain = k->gain;
  const double alpha = static_cast<double>(s) / (static_cast<double>(q_factor) * C_d2);
  const double r = C_d1 / (C_d1 + alpha);
  const float a1 = static_cast<float>(C_d3 * c * r);
  const float a2 = static_cast<float>((C_d1 - alpha) * r);
  const float b1 = static_cast<float>((C_d1 - c) * r) * k->gain;
  const float b0 = b1 * 0.5f;
  if (!all_finite({a1, a2, b0, b1})) {
    kernel_fault(KernelFault::kRejectedCoefficients, "resonant low-pass");
    return;
  }
  k->a1 = a1;
  k->a2 = a2;
  k->b0 = b0;
  k->b1 = b1;
}

}  // namespace

ResonantLowPassKernel* dsp_kernel_init_4(void* memory, uint32_t owner_name, uint16_t channels) {
  auto* k = new (memory) ResonantLowPassKernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelResonantLowPass;
  k->target_cutoff = k->cutoff = v_cut_4 * 0.5f;
  k->resonance = 0.0f;
  k->gain = 1.0f;
  k->spare_unset = kUnset;
  compute_4(k);  // so the first pass never filters with unwritten coefficients
  return k;
}

int dsp_kernel_update_4(ResonantLowPassKernel* k, float* block, const KernelContext&, uint8_t) {
  // The glide's power runs every pass; it is not coefficient work.
  const float p = static_cast<float>(std::pow(C_d2, static_cast<double>(C_ge * k->resonance)));
  float d = k->target_cutoff - k->cutoff;
  // The largest step is proportional to the current cutoff and divided by p, which is 1 at zero
  // resonance.
  const float limit = ((k->cutoff * (1.0f / p)) * v_glide_4) * C_glide;
  // The negated tests also catch a NaN distance, which becomes -limit. With a limit of 50, a
  // distance of 200 becomes 50.
  if (!(d + limit >= 0.0f)) d = -limit;
  if (!(limit - d >= 0.0f)) d = limit;
  k->cutoff = k->cutoff + d;
  if (!(k->cutoff == k->last_cutoff) || !(k->resonance == k->last_resonance) ||
      !(k->gain == k->last_gain)) {
    compute_4(k);
  }

  const float b0 = k->b0, b1 = k->b1, na1 = -k->a1, na2 = -k->a2;
  const uint32_t channels = kernel_channels(k->header.channels);
  for (uint32_t ch = 0; ch < channels; ++ch) {
    float* x = block + ch * kBlockSamples;
    float* h = k->history[0][ch];
    float x1 = h[0], x2 = h[1], y1 = h[2], y2 = h[3];
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      const float in = x[n];
      float y = b0 * in;
      y = std::fma(b1, x1, y);
      // b0 serves again as the coefficient of x2, since the feed-forward side is symmetric.
      y = std::fma(b0, x2, y);
      y = std::fma(na1, y1, y);
      y = std::fma(na2, y2, y);
      x[n] = y;
      x2 = x1;
      x1 = in;
      y2 = y1;
      y1 = y;
    }
    h[0] = x1;
    h[1] = x2;
    h[2] = y1;
    h[3] = y2;
  }
  kernel_history_guard(&k->history[0][0][0], channels * 4);
  return 1;
}

}  // namespace title::kernels
