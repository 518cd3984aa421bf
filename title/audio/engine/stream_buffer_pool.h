// The stream buffers' pool: a size-class block arena of 2 MB of ordinary memory keeping up to
// 128 freed blocks of each size. No lock: every allocation and release runs on the render
// callback's thread.
#pragma once

#include <cstdint>

#include "audio/sources/size_class_arena.h"

namespace title {

class StreamBufferPool : private SizeClassArena {
 public:
  static constexpr uint32_t kArenaBytes = 0x200000;
  static constexpr uint32_t kBlocksPerClass = 128;
  using SizeClassArena::kClasses;
  using SizeClassArena::kGranule;

  // The arena is ordinary memory, taken and released as that kind: the decoder never reads a
  // stream buffer in place (a streamed voice copies its chunks into its own decoder memory), so
  // nothing here needs physical memory.
  StreamBufferPool() : SizeClassArena({"stream pool", kArenaBytes, kBlocksPerClass, false}) {}

  // A zero-filled block of size rounded up to 128, or null (reported) when the arena cannot
  // serve it.
  uint8_t* stream_pool_alloc(uint32_t size) { return alloc(size); }
  // Returns a block of that size to its class; a 33rd size or a 129th block is reported and
  // dropped.
  void stream_pool_free(uint8_t* block, uint32_t size) { free(block, size); }
  // Frees the arena (ordinary) and nulls its base; the pool refuses every use after it. Its
  // owner calls it once every stream has given its buffers back; the destructor then frees
  // nothing more.
  void stream_pool_release() { release(); }

  using SizeClassArena::arena_base;
  using SizeClassArena::arena_remaining;
  using SizeClassArena::class_count;
  using SizeClassArena::free_blocks;
  using SizeClassArena::released;
};

}  // namespace title
