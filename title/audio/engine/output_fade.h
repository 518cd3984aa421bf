// The output's fade when the program quits: the shutdown asks for it, every platform voice's
// final mix fades its passes to silence over kQuitFadeFrames, and the shutdown waits until the
// main voice has played the fade out before the banks stop (which would otherwise cut the sound
// mid-wave, a click). Only the title's shutdown requests it; nothing else changes the output.
#pragma once

#include <cstdint>

namespace title {

// 20 ms at 48 kHz: long enough that no sample steps, short enough that quitting stays prompt.
inline constexpr uint32_t kQuitFadeFrames = 960;

// One voice's place in the fade (kept by its effect, touched only on the output thread).
class OutputFade {
 public:
  // After the final mix: scales the pass (channels planar runs of 256) along the fade once it
  // has been requested; true when the pass was the first wholly silent one.
  bool apply(float* buffer, uint32_t channels);

 private:
  uint32_t frames_done_ = 0;
  bool silent_ = false;
};

// Asks every voice to fade (any thread). Cleared by audio_output_fade_reset.
void audio_output_fade_request();
void audio_output_fade_reset();
// Marks the fade played out (the main voice's first silent pass) and wakes the waiter.
void audio_output_fade_done();
// Waits until the fade has played out or `limit_ms` has passed (a stalled output must not hold
// the quit); true when it played out.
bool audio_output_fade_wait(uint32_t limit_ms);

}  // namespace title
