/*
 * Runs a worker thread that counts its passes and sleeps between them until the stop flag is set.
 */
#include "audio/engine/engine_standins.h"

#include "runtime/kernel/threads.h"

namespace title {

// Joins here, while the derived run() is still in place; the base destructor would be too late.
StreamerStandIn::~StreamerStandIn() { worker_stop(zev::kernel::kInfinite); }

void StreamerStandIn::stream_service() {}

bool StreamerStandIn::worker_start() {
  stop_ = false;
  return audio_thread_start(0);
}

bool StreamerStandIn::worker_stop(uint32_t timeout_ms) {
  stop_ = true;
  return audio_thread_join(timeout_ms);
}

void StreamerStandIn::run(uint32_t) {
  while (!stop_.load(std::memory_order_acquire)) {
    scans_.fetch_add(1, std::memory_order_relaxed);
    zev::kernel::Sleep(kIdleSleepMs);
  }
}

}  // namespace title
