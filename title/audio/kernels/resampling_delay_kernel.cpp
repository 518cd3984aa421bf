// Type 11: a variable delay that moves toward its target lag by resampling each block into
// 64 to 4096 samples, which bends the pitch while the delay changes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

namespace {

constexpr int32_t kMinOut = 64;
constexpr int32_t kMaxOut = 4096;
// Room the ring keeps beyond the lag: one run's largest append plus the block being read.
constexpr uint32_t kLagHeadroom = kMaxOut + kBlockSamples;

}  // namespace

// Writes m samples covering the 256 at source from the previous run's last sample onward.
void resample_linear(float* destination, const float* source, uint32_t m, float previous) {
  const float step = v_step_11 / static_cast<float>(m);
  double phase = C_ph0;
  uint32_t l = 0;
  for (uint32_t j = 0; j < m; ++j) {
    const float p = l == 0 ? previous : source[l - 1];
    destination[j] = std::fma(source[l] - p, static_cast<float>(phase), p);
    phase += step;
    if (phase >= C_d1_11) {
      const double whole = std::trunc(phase);
      l += static_cast<uint32_t>(whole);
      phase -= whole;
      // Rounding can carry the index to 256: stay on the run's last sample.
      if (l > kBlockSamples - 1) l = kBlockSamples - 1;
    }
  }
}

ResamplingDelayKernel* dsp_kernel_init_11(void* memory, uint32_t owner_name, uint16_t channels,
                                          uint32_t ring_blocks) {
  auto* k = new (memory) ResamplingDelayKernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelResamplingDelay;
  k->ring = 0;
  k->target_lag = 0;
  k->lag = 0;
  k->last_sample = 0.0f;
  k->read_pos = 0;
  k->write_pos = 0;
  k->ring_blocks = ring_blocks;
  return k;
}

int dsp_kernel_process_11(ResamplingDelayKernel* k, float* block, const KernelContext& context) {
  const uint64_t total = uint64_t{k->header.channels} * (uint64_t{k->ring_blocks} + 1) * kBlockSamples;
  const bool ring_ok = context.kernel_memory != nullptr && total >= kLagHeadroom &&
                       total <= 0x7FFFFFFFu &&
                       uint64_t{k->ring} + total <= context.kernel_memory_words;
  if (!ring_ok) {
    kernel_fault(KernelFault::kRingOutside, "resampling delay");
    return 1;
  }
  const uint32_t t = static_cast<uint32_t>(total);
  float* ring = context.kernel_memory + k->ring;
  if (k->write_pos >= t) k->write_pos = 0;
  if (k->read_pos >= t || k->read_pos % kBlockSamples != 0) k->read_pos = 0;

  // The lag may never outrun the ring: the appended samples would overtake unread ones.
  const int32_t max_lag = static_cast<int32_t>(t - kLagHeadroom);
  const int32_t target = std::clamp(k->target_lag, 0, max_lag);
  const int64_t wanted = int64_t{kBlockSamples} + int64_t{target} - int64_t{k->lag};
  const uint32_t m = static_cast<uint32_t>(std::clamp<int64_t>(wanted, kMinOut, kMaxOut));

  alignas(16) float scratch[kMaxOut];
  resample_linear(scratch, block, m, k->last_sample);

  uint32_t write = k->write_pos;
  if (write + m < t) {
    std::memcpy(ring + write, scratch, m * sizeof(float));
    write += m;
  } else {
    const uint32_t tail = t - write;
    std::memcpy(ring + write, scratch, tail * sizeof(float));
    std::memcpy(ring, scratch + tail, (m - tail) * sizeof(float));
    write = m - tail;
  }
  k->last_sample = block[kBlockSamples - 1];
  std::memcpy(block, ring + k->read_pos, kBlockSamples * sizeof(float));
  k->read_pos = k->read_pos + kBlockSamples >= t ? 0 : k->read_pos + kBlockSamples;
  k->write_pos = write;
  k->lag = k->lag + static_cast<int32_t>(m) - static_cast<int32_t>(kBlockSamples);
  return 1;
}

}  // namespace title::kernels
