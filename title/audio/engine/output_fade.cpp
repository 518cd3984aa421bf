#include "audio/engine/output_fade.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "runtime/kernel/sync.h"

namespace title {

namespace {

constexpr uint32_t kPassFrames = 256;

std::atomic<bool> g_requested{false};
// 1 once the fade played out. The device's thread sets it inside the pass, holding the stack's
// lock, so it takes no lock itself: a store and a wake of the word the waiter sleeps on.
std::atomic<uint32_t> g_done{0};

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
  g_done.store(0, std::memory_order_release);
}

void audio_output_fade_done() {
  g_done.store(1, std::memory_order_release);
  zev::kernel::WakeByAddressAll(&g_done);
}

bool audio_output_fade_wait(uint32_t limit_ms) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(limit_ms);
  while (g_done.load(std::memory_order_acquire) == 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    // A wake may come early or belong to a reset; the word is tested again either way.
    zev::kernel::WaitOnAddress(&g_done, 0, static_cast<uint32_t>(left) + 1);
  }
  return true;
}

}  // namespace title
