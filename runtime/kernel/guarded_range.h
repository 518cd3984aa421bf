// The memory one mapped-view guard covers, written by the guard's owner and read whole by the
// bus-error handler. Read as separate words, a fault racing the view's release and the slot's
// next guard could take one view's start with the next one's end, and give zeros over memory of
// neither.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace zev::kernel {

struct GuardedRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;   // one past the last byte
  int protection = 0;  // of the zeros given for lost pages: the view's own
};

// One range under a sequence count (a seqlock): even while the range holds still, odd while
// Store writes it. Neither side takes a lock or waits for the other; every call is
// async-signal-safe.
class PublishedRange {
 public:
  // Replaces the range; one writer at a time (the slot's owner). A range of begin 0 guards
  // nothing.
  void Store(const GuardedRange& range) {
    const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    begin_.store(range.begin, std::memory_order_relaxed);
    end_.store(range.end, std::memory_order_relaxed);
    protection_.store(range.protection, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
  }

  // The range as one Store left it; none while a Store is under way. A range being replaced is
  // either being released or not yet handed out, so it guards nothing; and a handler must not
  // wait, since the writer may be the very thread it interrupted.
  std::optional<GuardedRange> Load() const {
    for (;;) {
      const uint32_t before = sequence_.load(std::memory_order_acquire);
      if (before % 2 != 0) return std::nullopt;
      const GuardedRange range{begin_.load(std::memory_order_relaxed),
                               end_.load(std::memory_order_relaxed),
                               protection_.load(std::memory_order_relaxed)};
      std::atomic_thread_fence(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) == before) return range;
      // A Store ran meanwhile: read what it left.
    }
  }

 private:
  std::atomic<uint32_t> sequence_{0};
  std::atomic<uintptr_t> begin_{0};
  std::atomic<uintptr_t> end_{0};
  std::atomic<int> protection_{0};
};

}  // namespace zev::kernel
