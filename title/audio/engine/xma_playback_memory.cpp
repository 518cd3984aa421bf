/*
 * Creates the two process-wide memory owners of the compressed voices on demand and hands out
 * fixed-size pages from one of them. Each getter tries an acquire load first, then takes its own
 * lock and looks again, so racing first callers share one object. Taking and freeing pages only
 * flips a flag per page, with no lock held.
 */
#include "audio/engine/xma_playback_memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "audio/engine/audio_diag.h"
#include "audio/engine/audio_memory.h"
#include "runtime/kernel/sync.h"

namespace title {

namespace {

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

XmaPlaybackManager::XmaPlaybackManager()
    : SizeClassArena({"compressed-voice decoder memory", kArenaBytes, kBlocksPerClass, true}) {
  // A null base passes this test, since 0 % 128 is 0; xma_manager_get deals with a failed
  // allocation instead.
  if (reinterpret_cast<uintptr_t>(arena_base()) % kGranule != 0) {
    AUDIO_FATAL("compressed voices: the decoder arena is not 128-byte aligned");
  }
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
    // Release pairs with the acquire loads, so a thread that sees the pointer also sees the
    // finished object.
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
    // Only the flag changes: a reused page keeps its old contents, because just the constructor
    // zeroes the arena.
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
    // A pool whose arena could not be had is stored too, and xma_page_alloc on it then gives
    // kNoPage.
    g_page_pool.store(p, std::memory_order_release);
  }
  zev::kernel::RtlLeaveCriticalSection(&PagePoolLock());
  return p;
}

}  // namespace title
