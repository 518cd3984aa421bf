/*
 * Collects decoder streams that voices have finished with and releases them together later. A push
 * records the stream with its memory and pages under the lock; a flush takes the same lock,
 * carries out each record and empties the list. Before start() has allocated the entries, a push
 * carries its release out at once. Both ways end in Carry, which also lowers the shared live
 * stream count.
 */
#include "audio/sources/deferred_release.h"

#include <new>

#include "audio/base/audio_diag.h"
#include "audio/sources/xma_playback_memory.h"
#include "audio/sources/xma_voice.h"
#include "runtime/audio/decoder_stream.h"

namespace title {

namespace {

// Scoped lock: the destructor leaves the section on each return path, the early returns of the
// push included.
struct Hold {
  explicit Hold(zev::kernel::RTL_CRITICAL_SECTION* lock) : lock_(lock) {
    zev::kernel::RtlEnterCriticalSection(lock_);
  }
  ~Hold() { zev::kernel::RtlLeaveCriticalSection(lock_); }
  zev::kernel::RTL_CRITICAL_SECTION* lock_;
};

// Gives back one record's parts in order: the stream first, then the memory it decoded with, then
// the pages. Runs with the list's lock held.
void Carry(const DeferredReleaseList::Entry& e) {
  if (!e.stream) {
    AUDIO_FATAL("compressed voices: a recorded release without a decoder stream");
  } else if (const uint32_t result = zev::audio::decoder_stream_release(e.stream); result != 0) {
    audio_error_printf("compressed voices: releasing a decoder stream gave 0x%08x", result);
  }
  if (!e.memory) {
    AUDIO_FATAL("compressed voices: a recorded release without decoder memory");
  } else if (XmaPlaybackManager* manager = xma_manager_if_made()) {
    manager->xma_block_free(e.memory, e.size);
  }
  for (int32_t page : e.pages) {
    // -1 marks a page the voice did not have, so a push without pages frees none.
    if (page < 0) continue;
    if (XmaPagePool* pool = xma_page_pool_get()) pool->xma_page_free(static_cast<uint32_t>(page));
  }
  // Never below zero: a release of a stream the count never saw is reported above.
  uint32_t live = xma_stream_count.load(std::memory_order_relaxed);
  while (live > 0 && !xma_stream_count.compare_exchange_weak(live, live - 1)) {
  }
}

}  // namespace

DeferredReleaseList::~DeferredReleaseList() {
  xma_flush_deferred_releases();
  delete[] entries_;
}

void DeferredReleaseList::start() {
  Hold hold(&lock_);
  if (!entries_) entries_ = new (std::nothrow) Entry[kEntries];
}

void DeferredReleaseList::xma_deferred_release_push(zev::audio::DecoderStream* stream,
                                                    void* memory, uint32_t size,
                                                    const int32_t pages[2]) {
  Hold hold(&lock_);
  if (!stream || !memory) {
    AUDIO_FATAL("compressed voices: a release of a null decoder stream or memory");
    return;
  }
  Entry entry{stream, memory, size, {-1, -1}};
  if (pages) {
    entry.pages[0] = pages[0];
    entry.pages[1] = pages[1];
  }
  if (!entries_) {
    // Before the engine's start there is no frame to wait for.
    Carry(entry);
    return;
  }
  if (count_ == kEntries) {
    // With 320 entries recorded, the 321st goes here; the flush carries it out after the array.
    overflow_.push_back(entry);
    return;
  }
  entries_[count_++] = entry;
}

void DeferredReleaseList::xma_flush_deferred_releases() {
  Hold hold(&lock_);
  FlushLocked();
}

// The caller holds the lock. Each entry is reset once carried out, so no released pointer stays in
// the array.
void DeferredReleaseList::FlushLocked() {
  for (uint32_t i = 0; i < count_; ++i) {
    Carry(entries_[i]);
    entries_[i] = Entry{};
  }
  count_ = 0;
  for (const Entry& e : overflow_) Carry(e);
  overflow_.clear();
}

uint32_t DeferredReleaseList::count() const {
  Hold hold(&lock_);
  return count_ + static_cast<uint32_t>(overflow_.size());
}

DeferredReleaseList& xma_deferred_releases() {
  static DeferredReleaseList list;
  return list;
}

}  // namespace title
