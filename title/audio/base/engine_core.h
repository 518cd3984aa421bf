// What the graph and its op classes read of the running engine, which sits above them: the
// command ring the interface ops post to, the tick count, the noise and the speaker layout. The
// engine is one of these, so the singleton below is the engine `audio_engine_get` names.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/base/command_ring.h"
#include "audio/base/output_layout.h"

namespace title {

class AudioEngineCore {
 public:
  EngineCommandRing& ring() { return ring_; }
  const OutputLayoutBlock& layout() const { return layout_; }
  uint32_t tick_counter() const { return tick_counter_.load(std::memory_order_relaxed); }
  uint32_t next_noise();

 protected:
  AudioEngineCore() = default;
  ~AudioEngineCore() = default;

  EngineCommandRing ring_;
  uint32_t noise_state_ = 0;
  std::atomic<uint32_t> tick_counter_{0};
  OutputLayoutBlock layout_;
};

// The engine singleton, null before its creation and after its destruction. Read lock-free
// (acquire); set only by the engine's creation and destruction (release).
AudioEngineCore* audio_engine_core();
void audio_engine_core_set(AudioEngineCore* engine);

// Frames produced by any output loop (the decoder voices read it).
extern std::atomic<uint32_t> g_output_period_counter;

}  // namespace title
