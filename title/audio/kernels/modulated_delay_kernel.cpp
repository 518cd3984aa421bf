// Type 15: a short sine-modulated delay with feedback (chorus, flanger), a 64-sample line per
// channel inside the kernel.
#include <cmath>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"
#include "runtime/kernel/crt.h"

namespace title::kernels {

namespace {

constexpr uint32_t kLine = kModulatedLineSamples;
// Longest delay whose reads stay inside the line (h + 3 <= 64).
constexpr float kMaxDelay = 61.0f;
// Largest loop gain of the feedback path: at 1 or more the line grows for ever.
constexpr float kMaxLoopGain = 0.999f;

}  // namespace

ModulatedDelayKernel* dsp_kernel_init_15(void* memory, uint32_t owner_name, uint16_t channels) {
  // Value-initialised: the lines start silent instead of holding what the memory held.
  auto* k = new (memory) ModulatedDelayKernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelModulatedDelay;
  k->dry_gain = 1.0f;
  k->wet_gain = kLowerBound;
  k->lfo_phase = 0.0f;
  k->lfo_rate = C_rate;
  k->depth = 0.5f;
  k->feedback = 0.0f;
  k->write_index = 0;
  return k;
}

int dsp_kernel_process_15(ModulatedDelayKernel* k, float* block) {
  const float cycle = kAngleFactor * kPeriod;
  k->lfo_phase = std::fma(k->lfo_rate * cycle, C_phase, k->lfo_phase);
  if (cycle < k->lfo_phase) k->lfo_phase -= cycle;
  const float s = static_cast<float>(std::sin(static_cast<double>(k->lfo_phase)));
  const float m = k->depth * ((s + 1.0f) * 0.5f);
  const uint32_t channels = kernel_channels(k->header.channels);
  if (channels == 0) {
    k->write_index = 0;
    return 1;
  }
  float delay = std::fma(m, C_depth, kPeriod);
  if (!(delay >= 0.0f)) delay = 0.0f;  // NaN included
  if (delay > kMaxDelay) delay = kMaxDelay;
  const int32_t h = zev::kernel::crt::ToInt32Saturating(delay);
  const float frac = delay - static_cast<float>(h);
  const float w = 1.0f - frac;

  const float wet_gain = k->wet_gain;
  float feedback = k->feedback;
  if (std::fabs(feedback * wet_gain) > kMaxLoopGain) {
    feedback = std::copysign(kMaxLoopGain / std::fabs(wet_gain), feedback);
  }
  uint32_t b = k->write_index % kLine;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    float* line = k->line + ch * kLine;
    float* x = block + ch * kBlockSamples;
    b = k->write_index % kLine;
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      int32_t rd = static_cast<int32_t>(b) - h - 3;
      if (rd < 0) rd += static_cast<int32_t>(kLine);
      const uint32_t rn = rd == static_cast<int32_t>(kLine) - 1 ? 0 : static_cast<uint32_t>(rd) + 1;
      const float d = std::fma(line[rn] - line[rd], w, line[rd]);
      const float wet = wet_gain * d;
      const float in = x[n];
      line[b] = std::fma(feedback, wet, in);
      x[n] = std::fma(in, k->dry_gain, wet);
      b = b + 1 == kLine ? 0 : b + 1;
    }
  }
  k->write_index = b;
  kernel_history_guard(k->line, channels * kLine);
  return 1;
}

}  // namespace title::kernels
