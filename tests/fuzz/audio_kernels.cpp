// DSP kernels on arbitrary bytes: a type (with or without a kernel), a channel count, a ring
// length, hostile parameter words (NaN, infinities, 1e30, denormals, wild ring positions),
// stamps and blocks, through construction, the list dispatch and the tracker's owner routines.
// No kernel may touch memory outside itself, its ring or the block; a kernel left with its
// constructed parameters turns finite blocks into finite blocks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "audio/kernels/dsp_kernel.h"

namespace {

namespace tk = title::kernels;

constexpr uint8_t kGuardByte = 0x5C;
constexpr size_t kGuard = 64;

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
  bool done() const { return at >= size; }
};

float PaletteValue(Reader& in) {
  static const float palette[] = {
      std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 1e-40f, -1e-40f, 0.0f, -0.0f,
      -1.0f, 1.0f, 0.5f, 2.0f, 1000.0f, 48000.0f, 100000.0f};
  const uint8_t pick = in.byte();
  if (pick < 16) return palette[pick];
  uint32_t bits = in.word();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A region with guard bytes on both sides.
struct Guarded {
  std::vector<uint8_t> bytes;
  size_t size;
  explicit Guarded(size_t n) : bytes(n + 2 * kGuard + 16, kGuardByte), size(n) {}
  uint8_t* get() {  // 16-byte aligned start past the front guard
    auto base = reinterpret_cast<uintptr_t>(bytes.data()) + kGuard;
    return reinterpret_cast<uint8_t*>((base + 15) & ~uintptr_t{15});
  }
  void check() {
    uint8_t* start = get();
    for (uint8_t* p = bytes.data(); p < start; ++p) {
      if (*p != kGuardByte) std::abort();
    }
    for (uint8_t* p = start + size; p < bytes.data() + bytes.size(); ++p) {
      if (*p != kGuardByte) std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int32_t type = static_cast<int8_t>(in.byte()) % 24;
  const uint16_t channels = in.byte() % 9;
  const uint32_t ring_blocks = in.byte() % 24;
  const bool hostile = in.byte() & 1;
  const uint32_t kernel_size = tk::dsp_kernel_size(type);

  Guarded kernel(kernel_size ? kernel_size : 16);
  tk::DspKernel* k = tk::dsp_kernel_create(type, kernel.get(), 7, channels, ring_blocks);
  if (!k) {
    kernel.check();
    return 0;
  }
  const uint32_t memory_words = tk::dsp_kernel_claim_memory(k, 0);
  Guarded memory(size_t{memory_words} * sizeof(float));
  std::memset(memory.get(), 0, memory.size);
  Guarded block(size_t{tk::kMaxKernelChannels} * tk::kBlockSamples * sizeof(float));
  auto* samples = reinterpret_cast<float*>(block.get());
  // A header's channel count is at most 6 after construction, so the block covers every run.

  tk::KernelContext context;
  context.kernel_memory = reinterpret_cast<float*>(memory.get());
  context.kernel_memory_words = memory_words;
  context.ticks_per_control_frame = static_cast<uint16_t>(in.byte() % 5);
  context.frame_position_step = 0.25f;
  if (type == tk::kKernelPitchTracker) {
    auto* tracker = reinterpret_cast<tk::PitchTrackerKernel*>(k);
    tk::pitch_tracker_set_enabled(tracker, in.byte() % 3, in.byte());
    if (hostile) tk::pitch_tracker_set_param(tracker, in.byte() % 8, PaletteValue(in));
    (void)tk::pitch_tracker_get_output(tracker, in.word());
  }
  int32_t stored = -3;
  const tk::KernelSlot slot{type, 0};
  for (int pass = 0; pass < 16 && !in.done(); ++pass) {
    if (hostile) {
      // Any word behind the header: parameters, positions and histories alike.
      const uint32_t words = (kernel_size - sizeof(tk::DspKernel)) / 4;
      for (int n = in.byte() % 4; n > 0; --n) {
        const uint32_t w = in.byte() % words;
        const float v = PaletteValue(in);
        std::memcpy(kernel.get() + sizeof(tk::DspKernel) + 4 * w, &v, sizeof v);
      }
    }
    const float level = hostile ? PaletteValue(in) : static_cast<float>(in.byte()) / 128.0f - 1.0f;
    for (uint32_t i = 0; i < tk::kMaxKernelChannels * tk::kBlockSamples; ++i) {
      samples[i] = i % 3 == 0 ? level : std::sin(0.05f * static_cast<float>(i)) * (hostile ? level : 0.5f);
    }
    context.stamp = static_cast<int32_t>(in.byte() % 4);
    context.tick_index = static_cast<uint16_t>(pass % 4);
    tk::dsp_kernel_run_list(&slot, 1, &stored, kernel.get(), samples, context, in.byte());
    kernel.check();
    memory.check();
    block.check();
    if (!hostile) {
      for (uint32_t i = 0; i < tk::kMaxKernelChannels * tk::kBlockSamples; ++i) {
        if (!std::isfinite(samples[i])) std::abort();
      }
    }
  }
  tk::dsp_kernel_destruct(k);
  return 0;
}
