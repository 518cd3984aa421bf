#include "audio/base/audio_memory.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "audio/base/audio_diag.h"

namespace title {

std::atomic<int32_t> g_audio_live_blocks{0};

namespace {

std::mutex g_hooks_lock;
AudioMemoryHooks g_hooks;
bool g_hooks_fixed = false;

uint32_t EffectiveAlignment(uint32_t alignment) {
  return std::clamp<uint32_t>(alignment, 1, kAudioMaxAlignment);
}

}  // namespace

bool audio_memory_fix_hooks(const AudioMemoryHooks& hooks) {
  std::lock_guard<std::mutex> hold(g_hooks_lock);
  if (g_hooks_fixed) return false;
  g_hooks = hooks;
  g_hooks_fixed = true;
  return true;
}

AudioMemoryHooks audio_memory_hooks() {
  std::lock_guard<std::mutex> hold(g_hooks_lock);
  return g_hooks;
}

void audio_memory_reset_hooks_for_test() {
  std::lock_guard<std::mutex> hold(g_hooks_lock);
  g_hooks = {};
  g_hooks_fixed = false;
}

uint32_t audio_mem_request_bytes(uint32_t size, uint32_t alignment) {
  const uint64_t a = EffectiveAlignment(alignment);
  uint64_t request = (uint64_t{size} + a + kAudioBlockHeaderBytes) / a * a;
  if (alignment >= 2) request += a;
  return request > UINT32_MAX ? 0 : static_cast<uint32_t>(request);
}

uint32_t audio_physical_protection(uint32_t size) {
  if (size >= 0x1000000u) return kPageProtect16Mb;
  if (size >= 0x10000u) return kPageProtect64Kb;
  return kPageProtect4Kb;
}

void* audio_mem_alloc(uint32_t size, uint32_t alignment, bool physical) {
  const uint32_t a = EffectiveAlignment(alignment);
  const AudioMemoryHooks hooks = audio_memory_hooks();
  AudioAllocHook hook = physical ? hooks.physical_alloc_hook : hooks.alloc_hook;
  if (hook) {
    void* block = hook(size, a);
    if (!block) audio_error_printf("audio memory hook gave no block of %u bytes", size);
    return block;
  }
  // Physical memory has no meaning on this host: both kinds come from the heap.
  const uint32_t request = audio_mem_request_bytes(size, alignment);
  uint8_t* raw = request ? new (std::nothrow) uint8_t[request] : nullptr;
  if (!raw) {
    audio_error_printf("audio memory: no block of %u bytes (alignment %u)", size, a);
    return nullptr;
  }
  const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + kAudioBlockHeaderBytes;
  uint8_t* block = raw + (first + a - 1) / a * a - reinterpret_cast<uintptr_t>(raw);
  std::memcpy(block - kAudioBlockHeaderBytes, &raw, sizeof raw);
  g_audio_live_blocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void audio_mem_free(void* block, bool physical) {
  if (!block) return;
  const AudioMemoryHooks hooks = audio_memory_hooks();
  if (AudioFreeHook hook = physical ? hooks.physical_free_hook : hooks.free_hook) {
    hook(block);
    return;
  }
  uint8_t* raw = nullptr;
  std::memcpy(&raw, static_cast<uint8_t*>(block) - kAudioBlockHeaderBytes, sizeof raw);
  delete[] raw;
  g_audio_live_blocks.fetch_sub(1, std::memory_order_relaxed);
}

void audio_block_copy(float* destination, const float* source) {
  AUDIO_ASSERT(destination != source, nullptr);
  if (destination == source) return;
  std::memcpy(destination, source, kAudioBlockBytes);
}

namespace {

constexpr uint32_t kN = kAudioBlockSamples;

bool Apart(const float* x, const float* y) { return x + kN <= y || y + kN <= x; }

// op(a[i], b[i]) into each sample of the destination. The compiler takes several samples per
// instruction only where it knows a written block overlaps no block it reads; each sample gets
// the same operations either way, so the results are identical.
template <typename Op>
void EachApart(float* __restrict destination, const float* __restrict a,
               const float* __restrict b, Op op) {
  for (uint32_t i = 0; i < kN; ++i) destination[i] = op(a[i], b[i]);
}

template <typename Op>
void EachInPlace(float* __restrict destination, const float* __restrict b, Op op) {
  for (uint32_t i = 0; i < kN; ++i) destination[i] = op(destination[i], b[i]);
}

template <typename Op>
void Each(float* destination, const float* a, const float* b, Op op) {
  if (destination == a && Apart(destination, b)) {
    EachInPlace(destination, b, op);  // the usual mix: a block summed into itself
  } else if (Apart(destination, a) && Apart(destination, b)) {
    EachApart(destination, a, b, op);
  } else {
    for (uint32_t i = 0; i < kN; ++i) destination[i] = op(a[i], b[i]);
  }
}

}  // namespace

void audio_block_add(float* destination, const float* a, const float* b) {
  Each(destination, a, b, [](float x, float y) { return x + y; });
}

void audio_block_madd(float* destination, const float* a, const float* b, const float* gain) {
  const float g = *gain;
  Each(destination, a, b, [g](float x, float y) {
    const float product = y * g;
    return x + product;
  });
}

void audio_clear_buffers(float* blocks, uint32_t count) {
  if (count) std::memset(blocks, 0, size_t{count} * kAudioBlockBytes);
}

uint32_t audio_peak_bits(const float* samples, uint32_t count) {
  // Four samples at a time (the compiler's vector extension): a magnitude's bits, read as a
  // signed word, order as the magnitudes do, so the largest word is the largest magnitude.
  using Words4 = int32_t __attribute__((vector_size(16)));
  constexpr int32_t kMagnitude = 0x7fffffff;
  const Words4 magnitude = {kMagnitude, kMagnitude, kMagnitude, kMagnitude};
  // Four running maxima, so one vector's compare does not wait on another's.
  Words4 t0 = {0, 0, 0, 0}, t1 = t0, t2 = t0, t3 = t0;
  const auto larger = [](Words4 a, Words4 b) { return a > b ? a : b; };
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    Words4 w0, w1, w2, w3;
    std::memcpy(&w0, samples + i, sizeof w0);
    std::memcpy(&w1, samples + i + 4, sizeof w1);
    std::memcpy(&w2, samples + i + 8, sizeof w2);
    std::memcpy(&w3, samples + i + 12, sizeof w3);
    t0 = larger(w0 & magnitude, t0);
    t1 = larger(w1 & magnitude, t1);
    t2 = larger(w2 & magnitude, t2);
    t3 = larger(w3 & magnitude, t3);
  }
  for (; i + 4 <= count; i += 4) {
    Words4 w;
    std::memcpy(&w, samples + i, sizeof w);
    t0 = larger(w & magnitude, t0);
  }
  const Words4 top = larger(larger(t0, t1), larger(t2, t3));
  int32_t peak = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
  for (; i < count; ++i) {
    int32_t word;
    std::memcpy(&word, samples + i, sizeof word);
    peak = std::max(peak, word & kMagnitude);
  }
  return static_cast<uint32_t>(peak);
}

const float* audio_zero_block() {
  alignas(kAudioMaxAlignment) static const float zeros[kN] = {};
  return zeros;
}

bool audio_blocks_positive_zero(const float* blocks, uint32_t count) {
  // The bits, not the values: +0.0 is the only float whose bits are all clear.
  for (uint32_t b = 0; b < count; ++b) {
    if (std::memcmp(blocks + b * kN, audio_zero_block(), kAudioBlockBytes) != 0) return false;
  }
  return true;
}

}  // namespace title
