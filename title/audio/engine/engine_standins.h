// Stand-ins for the parts of the engine that later work builds: the deferred decoder-release
// list. It keeps the call sites real and counts its calls.
#pragma once

#include <atomic>
#include <cstdint>

namespace title {

// Decoder contexts whose release waits for the end of the frame that used them.
class DeferredReleaseList {
 public:
  static constexpr uint32_t kEntries = 320;
  void release_pending() { releases_.fetch_add(1, std::memory_order_relaxed); }
  uint32_t releases() const { return releases_.load(std::memory_order_relaxed); }

  uint32_t entries[kEntries][3] = {};

 private:
  std::atomic<uint32_t> releases_{0};
};

}  // namespace title
