// The compressed voices' memory: the block cache their decoder streams live in
// (`XmaPlaybackManager`: one arena handed out front to back and never given back, and up to 32
// free lists, one per block size, on which released blocks wait to be handed out again, last
// freed first, zero-filled), and the page pool of their PCM double buffers (632 pages of 4 KB,
// two per voice). Neither has a lock: both are used on the engine's output thread only, apart
// from the page pool's creation, which its getter guards with its own lock.
#pragma once

#include <cstdint>

namespace title {

class XmaPlaybackManager {
 public:
  // The console's decoder contexts took a few KB each; a software decoder's state is about
  // 30 KB for two channels, so the arena is sized for the 316 voices that may hold streams.
  static constexpr uint32_t kArenaBytes = 0xC00000;
  static constexpr uint32_t kClasses = 32;
  static constexpr uint32_t kBlocksPerClass = 316;
  static constexpr uint32_t kGranule = 128;

  XmaPlaybackManager();
  ~XmaPlaybackManager();
  XmaPlaybackManager(const XmaPlaybackManager&) = delete;
  XmaPlaybackManager& operator=(const XmaPlaybackManager&) = delete;

  // A zero-filled block of size rounded up to 128, or null (one fatal report) when the arena
  // cannot serve it.
  void* xma_block_alloc(uint32_t size);
  // Returns a block of that size to its class; a 33rd size, a 317th block of one size or a null
  // block is reported and dropped.
  void xma_block_free(void* block, uint32_t size);
  // Frees the arena (physical); nothing may be handed out after it.
  void xma_arena_release();

  uint32_t arena_remaining() const { return arena_remaining_; }
  const uint8_t* arena_base() const { return arena_base_; }
  uint32_t class_count() const { return class_count_; }
  uint32_t free_blocks(uint32_t size) const;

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
  uint8_t* arena_cursor_ = nullptr;
};

// The process's manager, made by the first call; null when its memory cannot be had (the next
// call tries again).
XmaPlaybackManager* xma_manager_get();
// The manager when one was made, without making it.
XmaPlaybackManager* xma_manager_if_made();

class XmaPagePool {
 public:
  static constexpr uint32_t kPages = 632;
  static constexpr uint32_t kPageBytes = 4096;
  static constexpr uint32_t kNoPage = 0xFFFFFFFFu;

  // xma_page_pool_construct: the zeroed page arena (ordinary memory), every page free.
  XmaPagePool();
  // xma_page_pool_release.
  ~XmaPagePool();
  XmaPagePool(const XmaPagePool&) = delete;
  XmaPagePool& operator=(const XmaPagePool&) = delete;

  // The lowest free page, marked used, its address through *page; kNoPage (and *page untouched)
  // when every page is taken.
  uint32_t xma_page_alloc(uint8_t** page);
  // Frees a page; an index of 632 or more is reported and changes nothing.
  void xma_page_free(uint32_t page);

  bool used(uint32_t page) const { return page < kPages && used_[page] != 0; }
  const uint8_t* arena() const { return arena_; }

 private:
  uint8_t used_[kPages] = {};
  uint8_t* arena_ = nullptr;
};

// The process's page pool, made on first use under the pool lock.
XmaPagePool* xma_page_pool_get();

}  // namespace title
