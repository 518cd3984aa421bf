// Stand-ins for the parts of the engine that later work builds: the streamer's per-frame
// service and its worker, and the deferred decoder-release list. Each keeps the call sites and
// the threads real and counts its calls.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/engine/audio_thread.h"

namespace title {

// The streamer: a per-frame service on the audio thread and a read worker of its own.
class StreamerStandIn final : public AudioThread {
 public:
  static constexpr uint32_t kWorkerStackKb = 64;
  static constexpr uint32_t kIdleSleepMs = 1;  // the idle worker's scan period

  StreamerStandIn() : AudioThread(kWorkerStackKb) {}
  ~StreamerStandIn() override;

  void stream_service();
  bool worker_start();
  // Sets the worker's stop flag and joins it; true when it ended within the time.
  bool worker_stop(uint32_t timeout_ms);
  uint32_t scans() const { return scans_.load(std::memory_order_relaxed); }

 protected:
  void run(uint32_t parameter) override;

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> scans_{0};
};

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
