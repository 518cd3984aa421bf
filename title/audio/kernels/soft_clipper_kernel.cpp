// Type 12: a saturating waveshaper whose drive, knee and output gain glide across each run.
#include <cmath>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

// Shapes each sample's magnitude with a curve that is linear up to the knee and flattens above it,
// then restores the sign. The init sets the targets, and each update moves the three stored values
// from their present settings to those targets.
SoftClipperKernel* dsp_kernel_init_12(void* memory, uint32_t owner_name, uint16_t channels) {
  auto* k = new (memory) SoftClipperKernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelSoftClipper;
  k->drive_target = k->knee_target = k->output_gain_target = 1.0f;
  k->drive = k->knee = k->output_gain = 0.0f;  // the first pass glides up from silence
  return k;
}

int dsp_kernel_update_12(SoftClipperKernel* k, float* block, const KernelContext&, uint8_t) {
  const float dd = (k->drive_target - k->drive) * v_glide_12;
  const float dk = (k->knee_target - k->knee) * v_glide_12;
  const float d_o = (k->output_gain_target - k->output_gain) * v_glide_12;
  const uint32_t channels = kernel_channels(k->header.channels);
  for (uint32_t c = 0; c < channels; ++c) {
    float* x = block + c * kBlockSamples;
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      const float pos = static_cast<float>(n);
      const float d = k->drive + pos * dd;
      const float knee = k->knee + pos * dk;
      const float o = k->output_gain + pos * d_o;
      const float a = std::fabs(x[n]) * d;
      // Above the knee the result nears 1 as a grows: with C_ceil - knee at 0.5, an a of 1.5 gives
      // 0.75.
      const float y = a <= knee ? a : a / (a + (C_ceil - knee));
      x[n] = std::copysign(o * y * C_ceil, x[n]);
    }
  }
  // The stored values change only after the channel loop, so each channel glides from the same
  // start.
  k->drive = k->drive_target;
  k->knee = k->knee_target;
  k->output_gain = k->output_gain_target;
  return 1;
}

}  // namespace title::kernels
