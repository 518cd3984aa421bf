// Type 18: a delay line of whole 256-sample blocks with recirculation, one ring of N + 1 blocks
// per channel in the context's kernel memory.
#include <cstring>
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

namespace {

// Doubles as "no delay set yet": too large for the range test in the update, so a kernel still
// holding it only applies its dry gain.
constexpr uint32_t kUnsetDelay = 0xFFFFFFFFu;

void scale(float* x, float gain) {
  for (uint32_t i = 0; i < kBlockSamples; ++i) x[i] *= gain;
}

}  // namespace

BlockDelayKernel* dsp_kernel_init_18(void* memory, uint32_t owner_name, uint16_t channels,
                                     uint32_t ring_blocks) {
  auto* k = new (memory) BlockDelayKernel{};
  dsp_kernel_construct(&k->header, owner_name, channels);
  k->header.type = kKernelBlockDelay;
  k->ring_offset = 0;
  k->send_gain = 0.0f;
  k->wet_gain = 1.0f;
  k->dry_gain = 1.0f;
  k->delay_blocks = kUnsetDelay;
  // Unset too, so the first delay the owner sets clears whatever the memory held.
  k->applied_delay = kUnsetDelay;
  // Marks the block read in the current pass; the block written lies delay_blocks further on.
  k->write_block = 0;
  k->ring_blocks = ring_blocks;
  return k;
}

int dsp_kernel_update_18(BlockDelayKernel* k, float* block, const KernelContext& context,
                         uint8_t) {
  const uint32_t n_blocks = k->ring_blocks;
  const uint32_t channels = kernel_channels(k->header.channels);
  // Computed in 64 bits so that a huge ring_blocks or ring_offset cannot wrap round and slip past
  // the bounds test.
  const uint64_t ring_words = (uint64_t{n_blocks} + 1) * channels * kBlockSamples;
  const bool ring_ok = n_blocks >= 1 && context.kernel_memory != nullptr &&
                       uint64_t{k->ring_offset} + ring_words <= context.kernel_memory_words;
  float* ring = ring_ok ? context.kernel_memory + k->ring_offset : nullptr;
  const uint32_t d = k->delay_blocks;
  // A delay of 0 needs no ring, so its absence counts as a fault only when a delay is asked for.
  if (!ring_ok && d != 0) kernel_fault(KernelFault::kRingOutside, "block delay");

  // Blocks already stored were placed for the old distance, so a new delay empties every channel's
  // ring. Without a usable ring applied_delay stays as it was, and the clearing waits.
  if (ring_ok && d != k->applied_delay) {
    std::memset(ring, 0, ring_words * sizeof(float));
    k->applied_delay = d;
  }
  uint32_t w = k->write_block < n_blocks ? k->write_block : 0;
  // With N = 4, w = 3 and d = 2, c is 5 and wraps to 1, which w reaches two passes later. One
  // subtraction is enough for the delays accepted below.
  uint32_t c = w + d;
  if (c >= n_blocks) c -= n_blocks;

  // A delay past N + 1 (the unset one included) would write outside the ring: no delay.
  if (ring_ok && d != 0 && d <= n_blocks + 1) {
    for (uint32_t i = 0; i < channels; ++i) {
      float* x = block + i * kBlockSamples;
      float* ring_i = ring + uint64_t{i} * (n_blocks + 1) * kBlockSamples;
      float* rc = ring_i + uint64_t{c} * kBlockSamples;
      const float* rw = ring_i + uint64_t{w} * kBlockSamples;
      const float send = k->send_gain;
      // The send comes before the dry gain touches x, so the ring gets the input at full level
      // even when the direct sound is muted. Adding rw recirculates the echo, scaled by the send
      // gain again on each trip.
      if (send == 1.0f) {
        std::memcpy(rc, x, kBlockSamples * sizeof(float));
        for (uint32_t s = 0; s < kBlockSamples; ++s) rc[s] += rw[s];
      } else if (send != 0.0f) {
        for (uint32_t s = 0; s < kBlockSamples; ++s) rc[s] = x[s] * send;
        for (uint32_t s = 0; s < kBlockSamples; ++s) rc[s] += rw[s] * send;
      }
      if (k->dry_gain == 0.0f) {
        std::memset(x, 0, kBlockSamples * sizeof(float));
      } else if (k->dry_gain != 1.0f) {
        scale(x, k->dry_gain);
      }
      if (k->wet_gain == 1.0f) {
        for (uint32_t s = 0; s < kBlockSamples; ++s) x[s] += rw[s];
      } else {
        const float wet = k->wet_gain;
        for (uint32_t s = 0; s < kBlockSamples; ++s) x[s] += rw[s] * wet;
      }
    }
  } else {
    for (uint32_t i = 0; i < channels; ++i) {
      if (k->dry_gain != 1.0f) scale(block + i * kBlockSamples, k->dry_gain);
    }
  }

  // The position moves on in every pass, with or without a delay, and wraps at N, not at the N + 1
  // blocks reserved.
  w = w + 1;
  if (w >= n_blocks) w = 0;
  k->write_block = w;
  return 1;
}

}  // namespace title::kernels
