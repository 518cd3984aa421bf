// The compressed voices' memory: the block cache their decoder streams live in
// (`XmaPlaybackManager`: a size-class block arena of physical memory keeping up to 316 freed
// blocks of each size), and the page pool of their PCM double buffers (632 pages of 4 KB,
// two per voice). Neither has a lock: both are used on the engine's output thread only, apart
// from their creation, which each getter guards with its own lock.
#pragma once

#include <cstdint>

#include "audio/sources/size_class_arena.h"

namespace title {

class XmaPlaybackManager : private SizeClassArena {
 public:
  // The console's decoder contexts took a few KB each; a software decoder's state is about
  // 30 KB for two channels, so the arena is sized for the 316 voices that may hold streams.
  static constexpr uint32_t kArenaBytes = 0xC00000;
  static constexpr uint32_t kBlocksPerClass = 316;
  using SizeClassArena::kClasses;
  using SizeClassArena::kGranule;

  // The arena is physical memory; a base off the 128-byte grid is reported.
  XmaPlaybackManager();

  // A zero-filled block of size rounded up to 128, or null (one fatal report) when the arena
  // cannot serve it.
  void* xma_block_alloc(uint32_t size) { return alloc(size); }
  // Returns a block of that size to its class; a 33rd size, a 317th block of one size or a null
  // block is reported and dropped.
  void xma_block_free(void* block, uint32_t size) { free(static_cast<uint8_t*>(block), size); }
  // Frees the arena (physical); nothing may be handed out after it.
  void xma_arena_release() { release(); }

  using SizeClassArena::arena_base;
  using SizeClassArena::arena_remaining;
  using SizeClassArena::class_count;
  using SizeClassArena::free_blocks;
};

// The process's manager, made by the first call; null when its memory cannot be had (the next
// call tries again).
XmaPlaybackManager* xma_manager_get();
// Builds the lock under which the first caller of xma_manager_get makes the manager.
void xma_manager_lock_construct();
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
