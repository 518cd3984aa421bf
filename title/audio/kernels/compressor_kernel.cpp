// Type 17: a feed-forward compressor. The gain ramps across each block from the previous pass's
// gain, a mean-square detector per channel gives the level, and the gain moves toward the static
// curve's target by bounded attack and release steps.
#include <cmath>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

std::atomic<uint8_t> v_bypass_17{0};

CompressorKernel* dsp_kernel_init_17(void* memory, uint32_t owner_name, uint16_t channels) {
  auto* k = new (memory) CompressorKernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelCompressor;
  // Holds only until the first pass that is not bypassed, which derives both detector factors
  // anew.
  k->detector_decay = static_cast<float>(std::exp(static_cast<double>(-1.0f / (v_rate_17 * C_tau))));
  k->detector_input = 1.0f - k->detector_decay;
  k->spare = 0.0f;
  for (float& p : k->channel_power) p = 0.0f;
  // A slope of 1 makes the curve's target 1 at any level above the threshold, so a new kernel does
  // not compress until its owner sets one.
  k->threshold = k->slope = k->makeup_gain = k->gain = 1.0f;
  k->previous_gain = 0.0f;  // the first pass fades in
  k->attack_time = C_attack;
  k->release_time = 0.5f;
  return k;
}

int dsp_kernel_update_17(CompressorKernel* k, float* block, const KernelContext&, uint8_t) {
  // Returns before any state changes, so gain and detector resume where they stopped.
  if (v_bypass_17.load(std::memory_order_relaxed) != 0) return 1;
  k->detector_decay =
      static_cast<float>(std::exp(static_cast<double>(kLowerBound / (v_time_17 * v_rate_17))));
  k->detector_input = 1.0f - k->detector_decay;

  // The multiplier at sample n is z + n * q, starting from the gain the previous pass was heading
  // for.
  const float z = k->makeup_gain * k->previous_gain;
  const float q = std::fma(k->gain, k->makeup_gain, -z) * v_ramp_17;
  const uint32_t channels = kernel_channels(k->header.channels);
  double sum = 0.0;
  for (uint32_t c = 0; c < channels; ++c) {
    float* x = block + c * kBlockSamples;
    float p = k->channel_power[c];
    float n = 0.0f;
    for (uint32_t i = 0; i < kBlockSamples; ++i) {
      const float in = x[i];
      x[i] = in * std::fma(n, q, z);
      // The detector uses the sample as it was before the gain, which keeps the control path
      // feed-forward.
      p = std::fma(in * in, k->detector_input, p * k->detector_decay);
      n += 1.0f;
    }
    k->channel_power[c] = p;
    sum += p;
  }
  kernel_history_guard(k->channel_power, channels);

  // Averaging the power over the channels gives one gain for all of them, so their balance is
  // kept.
  const double m = channels > 0 ? sum / channels : 0.0;
  // Silence would divide by zero and a bad sample would spread into the gain; both read as level
  // 0.
  if (m > 0.0 && std::isfinite(m)) {
    // y approximates 1 / sqrt(m), so m * y is the root mean square: m = 0.25 gives y = 2 and level
    // 0.5.
    double y = 1.0 / std::sqrt(m);
    for (int step = 0; step < 2; ++step) y = y + 0.5f * y * (1.0f - m * y * y);
    k->level = static_cast<float>(m * y);
  } else {
    k->level = 0.0f;
  }

  const float level = k->level;
  // With threshold 0.5, slope 0.25 and level 1, the target is (0.5 + 0.5 * 0.25) / 1 = 0.625.
  const float target =
      k->threshold < level ? (k->threshold + (level - k->threshold) * k->slope) / level : 1.0f;
  // Saved before the gain moves, so the next pass ramps from here to the new value.
  k->previous_gain = k->gain;
  // A rising gain is a release, a falling one an attack; stopping at the target prevents
  // overshoot.
  if (target > k->gain) {
    k->gain = k->gain + target * v_step_17 / (k->release_time * v_rate_17);
    if (k->gain > target) k->gain = target;
  } else if (target < k->gain) {
    k->gain = k->gain - target * v_step_17 / (k->attack_time * v_rate_17);
    if (k->gain < target) k->gain = target;
  }
  return 1;
}

}  // namespace title::kernels
