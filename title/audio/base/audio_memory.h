// Every allocation of the audio engine: ordinary blocks with an alignment, and "physical" blocks
// (memory the audio hardware reads; on this host the same heap), each through the memory hooks
// when they are set. The hooks are fixed by the first engine creation, so a block is always
// freed by the allocator that made it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace title {

// The base constant: start of sums and the neutral result.
inline constexpr float kAudioBaseConstant = 0.0f;
static_assert(kAudioBaseConstant == 0.0f);

using AudioAllocHook = void* (*)(uint32_t size, uint32_t alignment);
using AudioFreeHook = void (*)(void* block);

struct AudioMemoryHooks {
  AudioAllocHook alloc_hook = nullptr;
  AudioFreeHook free_hook = nullptr;
  AudioAllocHook physical_alloc_hook = nullptr;
  AudioFreeHook physical_free_hook = nullptr;
};

// Blocks are never aligned beyond this (a request for more gets it).
inline constexpr uint32_t kAudioMaxAlignment = 128;
// Below an ordinary block without a hook lies the raw block's address: a host pointer.
inline constexpr uint32_t kAudioBlockHeaderBytes = sizeof(void*);

// Sets the hooks unless they were fixed already; the first call fixes them. Gives whether they
// were taken.
bool audio_memory_fix_hooks(const AudioMemoryHooks& hooks);
// The hooks in force.
AudioMemoryHooks audio_memory_hooks();
// Unfixes and clears the hooks (tests; no block of the old hooks may be alive).
void audio_memory_reset_hooks_for_test();

// Bytes asked of the heap for an ordinary block without a hook, or 0 when size is too large
// for a 32-bit request. Alignment 0 is taken as 1, above kAudioMaxAlignment as that.
uint32_t audio_mem_request_bytes(uint32_t size, uint32_t alignment);
// The page protection a physical request of this size would ask for: 16 MB pages from 16 MB,
// 64 KB pages from 64 KB, else 4 KB pages (each read-write).
uint32_t audio_physical_protection(uint32_t size);
inline constexpr uint32_t kPageProtect16Mb = 0x80000004u;
inline constexpr uint32_t kPageProtect64Kb = 0x20000004u;
inline constexpr uint32_t kPageProtect4Kb = 0x4u;

// A block of size bytes aligned to min(alignment, 128), or null (logged) when it cannot be had.
void* audio_mem_alloc(uint32_t size, uint32_t alignment, bool physical);
// Frees a block of audio_mem_alloc with the same physical flag; null is ignored.
void audio_mem_free(void* block, bool physical);

// The engine-level pair: an ordinary block of alignment 1.
inline void* audio_engine_alloc(uint32_t size) { return audio_mem_alloc(size, 1, false); }
inline void audio_engine_free(void* block) { audio_mem_free(block, false); }

// Live blocks made without a hook (a leak check for tests and statistics).
extern std::atomic<int32_t> g_audio_live_blocks;

// 256-sample block kernels over 128-byte aligned blocks.
inline constexpr uint32_t kAudioBlockSamples = 256;
inline constexpr uint32_t kAudioBlockBytes = kAudioBlockSamples * sizeof(float);
// destination := source; the two must differ (reported).
void audio_block_copy(float* destination, const float* source);
// destination := a + b; destination may be a or b.
void audio_block_add(float* destination, const float* a, const float* b);
// destination := a + (b x gain), the product rounded to float first; destination may be a or b.
void audio_block_madd(float* destination, const float* a, const float* b, const float* gain);
// Zeroes count consecutive blocks.
void audio_clear_buffers(float* blocks, uint32_t count);
// True when every sample of count consecutive blocks is +0.0 (a -0.0 is not: summed with a
// -0.0 it keeps the sum's sign where a +0.0 would not).
bool audio_blocks_positive_zero(const float* blocks, uint32_t count);
// The bits of the largest magnitude among count samples, the sign cleared: 0 when every sample
// is +0.0 or -0.0. An infinity's bits lie above every finite magnitude's and a NaN's above both,
// so a result at or under a finite bound's bits says every sample is finite and within it.
uint32_t audio_peak_bits(const float* samples, uint32_t count);
inline constexpr uint32_t kAudioInfinityBits = 0x7f800000u;
// One block of +0.0, read in place of a silent state's unwritten blocks.
const float* audio_zero_block();

}  // namespace title
