#include "audio/sources/xma_playback_memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "runtime/kernel/sync.h"

namespace title {

namespace {

// One process-wide object made by the first caller under this holder's own lock; later callers
// read it without the lock. A make that gives null leaves nothing made, so the next call tries
// again. Each holder is a function-local static, so it exists before its first use from any
// thread.
template <typename T>
class LazyInstance {
 public:
  template <typename Make>
  T* get(Make make) {
    if (T* made = instance_.load(std::memory_order_acquire)) return made;
    zev::kernel::RtlEnterCriticalSection(&lock_);
    T* made = instance_.load(std::memory_order_relaxed);
    if (!made) {
      made = make();
      instance_.store(made, std::memory_order_release);
    }
    zev::kernel::RtlLeaveCriticalSection(&lock_);
    return made;
  }
  T* if_made() const { return instance_.load(std::memory_order_acquire); }
  // Builds the lock (the title's construction sequence does, before any thread can ask).
  void construct_lock() { zev::kernel::RtlInitializeCriticalSection(&lock_); }

 private:
  std::atomic<T*> instance_{nullptr};
  zev::kernel::RTL_CRITICAL_SECTION lock_;
};

LazyInstance<XmaPlaybackManager>& Manager() {
  static LazyInstance<XmaPlaybackManager> manager;
  return manager;
}
LazyInstance<XmaPagePool>& PagePool() {
  static LazyInstance<XmaPagePool> pool;
  return pool;
}

}  // namespace

XmaPlaybackManager::XmaPlaybackManager()
    : SizeClassArena({"compressed-voice decoder memory", kArenaBytes, kBlocksPerClass, true}) {
  if (reinterpret_cast<uintptr_t>(arena_base()) % kGranule != 0) {
    AUDIO_FATAL("compressed voices: the decoder arena is not 128-byte aligned");
  }
}

void xma_manager_lock_construct() { Manager().construct_lock(); }

XmaPlaybackManager* xma_manager_get() {
  return Manager().get([]() -> XmaPlaybackManager* {
    auto* m = new (std::nothrow) XmaPlaybackManager;
    if (m && !m->arena_base()) {  // the arena could not be had: try again next time
      delete m;
      return nullptr;
    }
    return m;
  });
}

XmaPlaybackManager* xma_manager_if_made() { return Manager().if_made(); }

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
  return PagePool().get([] { return new (std::nothrow) XmaPagePool; });
}

}  // namespace title
