/*
 * Holds the engine pointer, whose release store and acquire load let a reader that sees an engine
 * see its construction too, and steps a noise sequence modulo 2^32.
 */
#include "audio/base/engine_core.h"

namespace title {

namespace {

std::atomic<AudioEngineCore*> g_engine{nullptr};

}  // namespace

std::atomic<uint32_t> g_output_period_counter{0};

uint32_t AudioEngineCore::next_noise() {
  noise_state_ = (noise_state_ + 99923u) * 72649u;
  return noise_state_;
}

AudioEngineCore* audio_engine_core() { return g_engine.load(std::memory_order_acquire); }

void audio_engine_core_set(AudioEngineCore* engine) {
  g_engine.store(engine, std::memory_order_release);
}

}  // namespace title
