// Type 0: a gain that moves linearly across one block when it changed, so changes never click.
#include <cmath>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

GainRampKernel* dsp_kernel_init_0(void* memory, uint32_t owner_name, uint16_t channels) {
  auto* k = new (memory) GainRampKernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelGainRamp;
  k->target_gain = 1.0f;
  k->current_gain = 0.0f;  // a new kernel fades in over its first block
  return k;
}

int dsp_kernel_process_0(GainRampKernel* k, float* block) {
  const uint32_t channels = kernel_channels(k->header.channels);
  const float target = k->target_gain;
  const float current = k->current_gain;
  if (target != current || std::isnan(target) || std::isnan(current)) {
    const float step = (target - current) * v_ramp_0;
    for (uint32_t c = 0; c < channels; ++c) {
      float* x = block + c * kBlockSamples;
      for (uint32_t n = 0; n < kBlockSamples; ++n) {
        x[n] *= std::fma(static_cast<float>(n), step, current);
      }
    }
    k->current_gain = target;
  } else {
    for (uint32_t i = 0; i < channels * kBlockSamples; ++i) block[i] *= target;
  }
  return 1;
}

}  // namespace title::kernels
