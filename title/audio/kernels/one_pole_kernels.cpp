// Types 3 (low-pass with a gliding cutoff) and 5 (high-pass): first-order bilinear filters whose
// warped value is the arc tangent of the scaled cutoff.
#include <cmath>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

namespace {

// The shared coefficient steps from the scaled cutoff p; low_pass selects b's sign. A result
// that is not finite is not stored (counted); the cutoff is remembered either way.
template <typename Kernel>
void compute_one_pole(Kernel* k, float p, bool low_pass) {
  const float v = kernel_atan(p);
  float r = 1.0f / (v + 1.0f);
  if (std::isnan(r)) r = 0.0f;
  const float w = (v - 1.0f) * r;
  const float b = low_pass ? (1.0f + w) * 0.5f : (1.0f - w) * 0.5f;
  const float a = -w;
  if (all_finite({a, b})) {
    k->b = b;
    k->a = a;
  } else {
    kernel_fault(KernelFault::kRejectedCoefficients, "one-pole");
  }
  k->last_cutoff = k->cutoff;
}

void compute_3(LowPass1Kernel* k) {
  compute_one_pole(k, (v_angle_3 * k->cutoff) * kAngleFactor, true);
}

void compute_5(HighPass1Kernel* k) {
  compute_one_pole(k, (v_angle_5 * kAngleFactor) * k->cutoff, false);
}

}  // namespace

LowPass1Kernel* dsp_kernel_init_3(void* memory, uint32_t owner_name, uint16_t channels) {
  auto* k = new (memory) LowPass1Kernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelLowPass1;
  k->target_cutoff = k->cutoff = v_cut_3 * 0.5f;
  k->out_gain = 1.0f;
  k->b = 1.0f;
  compute_3(k);  // so the first pass never filters with unwritten coefficients
  return k;
}

HighPass1Kernel* dsp_kernel_init_5(void* memory, uint32_t owner_name, uint16_t channels) {
  auto* k = new (memory) HighPass1Kernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelHighPass1;
  k->cutoff = v_cut_5 * 0.5f;
  k->out_gain = 1.0f;
  k->b = 1.0f;
  compute_5(k);
  return k;
}

int dsp_kernel_update_3(LowPass1Kernel* k, float* block, const KernelContext&, uint8_t) {
  float d = k->target_cutoff - k->cutoff;
  const float limit = (k->cutoff * v_glide_3) * C_glide;
  if (!(d + limit >= 0.0f)) d = -limit;
  if (!(limit - d >= 0.0f)) d = limit;
  k->cutoff = k->cutoff + d;
  if (!(k->cutoff == k->last_cutoff)) compute_3(k);

  const float b = k->b, a = k->a, gain = k->out_gain;
  const uint32_t channels = kernel_channels(k->header.channels);
  for (uint32_t ch = 0; ch < channels; ++ch) {
    float* x = block + ch * kBlockSamples;
    float x1 = k->x1[ch], y1 = k->y1[ch];
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      const float in = x[n];
      const float y = std::fma(in + x1, b, a * y1);
      x[n] = y * gain;
      x1 = in;
      y1 = y;
    }
    k->x1[ch] = x1;
    k->y1[ch] = y1;
  }
  kernel_history_guard(k->x1, channels);
  kernel_history_guard(k->y1, channels);
  return 1;
}

int dsp_kernel_update_5(HighPass1Kernel* k, float* block, const KernelContext&, uint8_t) {
  if (!(k->cutoff == k->last_cutoff)) compute_5(k);

  // Four outputs at a time: y[m] = a^4 y[m-4] + b d[m] + ba d[m-1] + ba^2 d[m-2] + ba^3 d[m-3]
  // with d[m] = x[m] - x[m-1], so no output waits on the one before it.
  const float a = k->a, b = k->b, gain = k->out_gain;
  const float a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
  const float ba = b * a, ba2 = b * a2, ba3 = b * a3;
  const uint32_t channels = kernel_channels(k->header.channels);
  for (uint32_t ch = 0; ch < channels; ++ch) {
    float* x = block + ch * kBlockSamples;
    // xs and ys hold four samples of history ahead of the run.
    float xs[kBlockSamples + 4];
    float ys[kBlockSamples + 4];
    for (int i = 0; i < 4; ++i) {
      xs[i] = k->x_hist[ch][i];
      ys[i] = k->y_hist[ch][i];
    }
    for (uint32_t n = 0; n < kBlockSamples; ++n) xs[n + 4] = x[n];
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      const uint32_t m = n + 4;
      const float d0 = xs[m] - xs[m - 1];
      const float d1 = xs[m - 1] - xs[m - 2];
      const float d2 = xs[m - 2] - xs[m - 3];
      const float d3 = xs[m - 3] - xs[m - 4];
      float y = a4 * ys[m - 4];
      y = std::fma(b, d0, y);
      y = std::fma(ba, d1, y);
      y = std::fma(ba2, d2, y);
      y = std::fma(ba3, d3, y);
      ys[m] = y;
      x[n] = y * gain;
    }
    for (int i = 0; i < 4; ++i) {
      k->x_hist[ch][i] = xs[kBlockSamples + i];
      k->y_hist[ch][i] = ys[kBlockSamples + i];
    }
  }
  kernel_history_guard(&k->x_hist[0][0], channels * 4);
  kernel_history_guard(&k->y_hist[0][0], channels * 4);
  return 1;
}

}  // namespace title::kernels
