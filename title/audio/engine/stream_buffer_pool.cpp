/*
 * Serves zeroed blocks from one arena: a request is rounded up, tried against the free list of
 * exactly that size, and otherwise cut from the arena's unused end. Freed blocks are neither split
 * nor merged, so that unused end only shrinks. A block must be freed with a size that rounds as
 * its allocation did, or it joins the wrong list.
 */
#include "audio/engine/stream_buffer_pool.h"

#include <cstring>

#include "audio/engine/audio_diag.h"
#include "audio/engine/audio_memory.h"

namespace title {

namespace {

// The mask needs a power-of-two granule: with 128, 1 gives 128, 129 gives 256, and 0 stays 0.
uint32_t Rounded(uint32_t size) {
  return (size + StreamBufferPool::kGranule - 1) & ~(StreamBufferPool::kGranule - 1);
}

}  // namespace

// The arena is an ordinary block, taken and freed as one.
StreamBufferPool::StreamBufferPool() {
  // Not a multiple of the granule, so no rounded size matches an unused class.
  for (uint32_t& size : class_size_) size = 0xFFFFFFFFu;
  arena_base_ = static_cast<uint8_t*>(audio_mem_alloc(kArenaBytes, kGranule, false));
  arena_next_ = arena_base_;
  if (!arena_base_) arena_remaining_ = 0;
}

StreamBufferPool::~StreamBufferPool() { audio_mem_free(arena_base_, false); }

int32_t StreamBufferPool::ClassOf(uint32_t rounded) const {
  for (uint32_t i = 0; i < class_count_; ++i) {
    if (class_size_[i] == rounded) return static_cast<int32_t>(i);
  }
  return -1;
}

uint8_t* StreamBufferPool::stream_pool_alloc(uint32_t size) {
  const uint32_t r = Rounded(size);
  const int32_t c = ClassOf(r);
  if (c >= 0 && free_list_[c].count > 0) {
    FreeList& list = free_list_[c];
    uint8_t* block = list.blocks[--list.count];
    list.blocks[list.count] = nullptr;
    if (block) {
      std::memset(block, 0, r);
      return block;
    }
    AUDIO_FATAL("stream pool: a null block on the free list of %u bytes", r);
  }
  // r is 0 for a size of 0, or for one so large that rounding wrapped.
  if (arena_remaining_ < r || r == 0) {
    AUDIO_FATAL("stream pool: the %u-byte arena cannot serve %u bytes more", kArenaBytes, r);
    return nullptr;
  }
  uint8_t* block = arena_next_;
  arena_next_ += r;
  arena_remaining_ -= r;
  std::memset(block, 0, r);
  return block;
}

void StreamBufferPool::stream_pool_free(uint8_t* block, uint32_t size) {
  const uint32_t r = Rounded(size);
  int32_t c = ClassOf(r);
  // A size gets its class at its first free, not when allocated.
  if (c < 0) {
    if (class_count_ == kClasses) {
      AUDIO_FATAL("stream pool: more than %u block sizes", kClasses);
      return;
    }
    c = static_cast<int32_t>(class_count_++);
    class_size_[c] = r;
  }
  if (!block) {
    AUDIO_FATAL("stream pool: a null block freed");
    return;
  }
  FreeList& list = free_list_[c];
  if (list.count >= kBlocksPerClass) {
    AUDIO_FATAL("stream pool: more than %u free blocks of one size", kBlocksPerClass);
    return;
  }
  list.blocks[list.count++] = block;
}

}  // namespace title
