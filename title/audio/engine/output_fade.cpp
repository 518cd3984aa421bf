#include "audio/engine/output_fade.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace title {

namespace {

constexpr uint32_t kPassFrames = 256;

std::atomic<bool> g_requested{false};
std::mutex g_done_lock;
std::condition_variable g_done_changed;
bool g_done = false;

}  // namespace

bool OutputFade::apply(float* buffer, uint32_t channels) {
  if (!g_requested.load(std::memory_order_acquire)) {
    frames_done_ = 0;
    silent_ = false;
    return false;
  }
  for (uint32_t i = 0; i < kPassFrames; ++i) {
    const uint32_t at = frames_done_ + i;
    const float gain =
        at >= kQuitFadeFrames ? 0.0f : 1.0f - static_cast<float>(at) / kQuitFadeFrames;
    for (uint32_t c = 0; c < channels; ++c) buffer[c * kPassFrames + i] *= gain;
  }
  const bool was_silent = frames_done_ >= kQuitFadeFrames;
  frames_done_ = std::min(frames_done_ + kPassFrames, kQuitFadeFrames);
  const bool first_silent = was_silent && !silent_;
  silent_ = silent_ || was_silent;
  return first_silent;
}

void audio_output_fade_request() { g_requested.store(true, std::memory_order_release); }

void audio_output_fade_reset() {
  g_requested.store(false, std::memory_order_release);
  std::lock_guard lock(g_done_lock);
  g_done = false;
}

void audio_output_fade_done() {
  {
    std::lock_guard lock(g_done_lock);
    g_done = true;
  }
  g_done_changed.notify_all();
}

bool audio_output_fade_wait(uint32_t limit_ms) {
  std::unique_lock lock(g_done_lock);
  return g_done_changed.wait_for(lock, std::chrono::milliseconds(limit_ms), [] { return g_done; });
}

}  // namespace title
