// Decoder streams whose release waits for the end of the render callback that last used them:
// a voice only records {stream, its memory, the memory's size, its two PCM pages}; the render
// callback carries
// every recorded release out at its end, so the decoder never loses a stream in the middle of a
// pass. The pages go back with the stream: a voice stopped on the title's thread (an instance's
// release) thus never touches the page pool, which only the engine's thread uses. The list is process-wide; the engine's start gives it its 320 entries. The release lock
// guards the entries and the count: a push and the flush each hold it for their whole run.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/kernel/sync.h"

namespace zev::audio {
struct DecoderStream;
}

namespace title {

class DeferredReleaseList {
 public:
  static constexpr uint32_t kEntries = 320;

  struct Entry {
    zev::audio::DecoderStream* stream = nullptr;
    void* memory = nullptr;
    uint32_t size = 0;
    int32_t pages[2] = {-1, -1};
  };

  DeferredReleaseList() = default;
  ~DeferredReleaseList();
  DeferredReleaseList(const DeferredReleaseList&) = delete;
  DeferredReleaseList& operator=(const DeferredReleaseList&) = delete;

  // Allocates the entries (the engine's start); a second call keeps them.
  void start();
  // Records a release. A null stream or memory is a fatal report and records nothing. Past the
  // 320 entries a release waits in an overflow that grows: only the engine's thread may carry
  // releases out (a voice stopped by an instance's release pushes from the title's thread), so a
  // full list is neither written past nor flushed by the pusher. Before the engine's start
  // (no entries, no output thread) a release is carried out at once.
  void xma_deferred_release_push(zev::audio::DecoderStream* stream, void* memory, uint32_t size,
                                 const int32_t pages[2] = nullptr);
  // Releases every recorded stream, returns its memory to the playback memory and lowers the
  // live stream count; the render callback's last step.
  void xma_flush_deferred_releases();

  // Recorded releases, the overflow's included.
  uint32_t count() const;
  uint32_t capacity() const { return entries_ ? kEntries : 0; }

 private:
  void FlushLocked();

  mutable zev::kernel::RTL_CRITICAL_SECTION lock_;
  Entry* entries_ = nullptr;
  uint32_t count_ = 0;
  std::vector<Entry> overflow_;
};

DeferredReleaseList& xma_deferred_releases();

}  // namespace title
