// The stream buffers' pool: one 2 MB arena handed out front to back and never given back, and
// up to 32 free lists, one per block size (a multiple of 128), on which released blocks wait to
// be handed out again, last freed first. Blocks are zero-filled when handed out. No lock: every
// allocation and release runs on the render callback's thread.
#pragma once

#include <cstdint>

namespace title {

class StreamBufferPool {
 public:
  static constexpr uint32_t kArenaBytes = 0x200000;
  static constexpr uint32_t kClasses = 32;
  static constexpr uint32_t kBlocksPerClass = 128;
  static constexpr uint32_t kGranule = 128;

  StreamBufferPool();
  ~StreamBufferPool();
  StreamBufferPool(const StreamBufferPool&) = delete;
  StreamBufferPool& operator=(const StreamBufferPool&) = delete;

  // A zero-filled block of size rounded up to 128, or null (reported) when the arena cannot
  // serve it.
  uint8_t* stream_pool_alloc(uint32_t size);
  // Returns a block of that size to its class; a 33rd size or a 129th block is reported and
  // dropped.
  void stream_pool_free(uint8_t* block, uint32_t size);

  uint32_t arena_remaining() const { return arena_remaining_; }
  const uint8_t* arena_base() const { return arena_base_; }
  uint32_t class_count() const { return class_count_; }

 private:
  struct FreeList {
    uint32_t count = 0;
    uint8_t* blocks[kBlocksPerClass] = {};
  };
  int32_t ClassOf(uint32_t rounded) const;

  uint32_t class_count_ = 0;
  uint32_t class_size_[kClasses];
  FreeList free_list_[kClasses];
  uint32_t arena_remaining_ = kArenaBytes;
  uint8_t* arena_base_ = nullptr;
  uint8_t* arena_next_ = nullptr;
};

}  // namespace title
