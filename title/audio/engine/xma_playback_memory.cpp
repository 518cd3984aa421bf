#include "audio/engine/xma_playback_memory.h"

#include <atomic>
#include <cstring>
#include <new>

#include "audio/engine/audio_diag.h"
#include "audio/engine/audio_memory.h"
#include "runtime/kernel/sync.h"

namespace title {

namespace {

uint32_t Rounded(uint32_t size) {
  return (size + XmaPlaybackManager::kGranule - 1) & ~(XmaPlaybackManager::kGranule - 1);
}

std::atomic<XmaPlaybackManager*> g_manager{nullptr};
std::atomic<XmaPagePool*> g_page_pool{nullptr};

zev::kernel::RTL_CRITICAL_SECTION& PagePoolLock() {
  static zev::kernel::RTL_CRITICAL_SECTION lock;
  return lock;
}
zev::kernel::RTL_CRITICAL_SECTION& ManagerLock() {
  static zev::kernel::RTL_CRITICAL_SECTION lock;
  return lock;
}

}  // namespace

XmaPlaybackManager::XmaPlaybackManager() {
  for (uint32_t& size : class_size_) size = 0xFFFFFFFFu;
  arena_base_ = static_cast<uint8_t*>(audio_mem_alloc(kArenaBytes, kGranule, true));
  arena_cursor_ = arena_base_;
  if (!arena_base_) {
    arena_remaining_ = 0;
  } else if (reinterpret_cast<uintptr_t>(arena_base_) % kGranule != 0) {
    AUDIO_FATAL("compressed voices: the decoder arena is not 128-byte aligned");
  }
}

XmaPlaybackManager::~XmaPlaybackManager() { xma_arena_release(); }

void XmaPlaybackManager::xma_arena_release() {
  audio_mem_free(arena_base_, true);
  arena_base_ = arena_cursor_ = nullptr;
  arena_remaining_ = 0;
}

int32_t XmaPlaybackManager::ClassOf(uint32_t rounded) const {
  for (uint32_t i = 0; i < class_count_; ++i) {
    if (class_size_[i] == rounded) return static_cast<int32_t>(i);
  }
  return -1;
}

uint32_t XmaPlaybackManager::free_blocks(uint32_t size) const {
  const int32_t c = ClassOf(Rounded(size));
  return c < 0 ? 0 : free_list_[c].count;
}

void* XmaPlaybackManager::xma_block_alloc(uint32_t size) {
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
    AUDIO_FATAL("compressed voices: a null block on the free list of %u bytes", r);
  }
  if (arena_remaining_ < r || r == 0) {
    AUDIO_FATAL("compressed voices: the %u-byte decoder arena cannot serve %u bytes more",
                kArenaBytes, r);
    return nullptr;
  }
  uint8_t* block = arena_cursor_;
  arena_cursor_ += r;
  arena_remaining_ -= r;
  std::memset(block, 0, r);
  return block;
}

void XmaPlaybackManager::xma_block_free(void* block, uint32_t size) {
  const uint32_t r = Rounded(size);
  int32_t c = ClassOf(r);
  if (c < 0) {
    if (class_count_ == kClasses) {
      AUDIO_FATAL("compressed voices: more than %u decoder block sizes", kClasses);
      return;
    }
    c = static_cast<int32_t>(class_count_++);
    class_size_[c] = r;
  }
  if (!block) {
    AUDIO_FATAL("compressed voices: a null decoder block freed");
    return;
  }
  FreeList& list = free_list_[c];
  if (list.count >= kBlocksPerClass) {
    AUDIO_FATAL("compressed voices: more than %u free decoder blocks of one size",
                kBlocksPerClass);
    return;
  }
  list.blocks[list.count++] = static_cast<uint8_t*>(block);
}

XmaPlaybackManager* xma_manager_get() {
  if (XmaPlaybackManager* m = g_manager.load(std::memory_order_acquire)) return m;
  zev::kernel::RtlEnterCriticalSection(&ManagerLock());
  XmaPlaybackManager* m = g_manager.load(std::memory_order_relaxed);
  if (!m) {
    m = new (std::nothrow) XmaPlaybackManager;
    if (m && !m->arena_base()) {
      delete m;
      m = nullptr;
    }
    g_manager.store(m, std::memory_order_release);
  }
  zev::kernel::RtlLeaveCriticalSection(&ManagerLock());
  return m;
}

XmaPlaybackManager* xma_manager_if_made() { return g_manager.load(std::memory_order_acquire); }

XmaPagePool::XmaPagePool() {
  arena_ = static_cast<uint8_t*>(audio_mem_alloc(kPages * kPageBytes, 128, false));
  if (arena_) std::memset(arena_, 0, size_t{kPages} * kPageBytes);
}

XmaPagePool::~XmaPagePool() { audio_mem_free(arena_, false); }

uint32_t XmaPagePool::xma_page_alloc(uint8_t** page) {
  if (!arena_) return kNoPage;
  for (uint32_t i = 0; i < kPages; ++i) {
    if (used_[i]) continue;
    used_[i] = 1;
    *page = arena_ + size_t{i} * kPageBytes;
    return i;
  }
  return kNoPage;
}

void XmaPagePool::xma_page_free(uint32_t page) {
  AUDIO_ASSERT(page < kPages, "compressed voices: a page index past the pool");
  if (page >= kPages) return;  // the flags end at 631: nothing to clear
  used_[page] = 0;
}

XmaPagePool* xma_page_pool_get() {
  if (XmaPagePool* p = g_page_pool.load(std::memory_order_acquire)) return p;
  zev::kernel::RtlEnterCriticalSection(&PagePoolLock());
  XmaPagePool* p = g_page_pool.load(std::memory_order_relaxed);
  if (!p) {
    p = new (std::nothrow) XmaPagePool;
    g_page_pool.store(p, std::memory_order_release);
  }
  zev::kernel::RtlLeaveCriticalSection(&PagePoolLock());
  return p;
}

}  // namespace title
