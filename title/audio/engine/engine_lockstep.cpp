#include "audio/engine/engine_lockstep.h"

#include <vector>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "runtime/audio/voices.h"

namespace title {

namespace {

// How long a pass waits for the streamer's reads; a read is a file chunk, far quicker than this.
constexpr uint32_t kLockstepReadWaitMs = 1000;

bool g_lockstep = false;

}  // namespace

void audio_engine_set_lockstep(bool lockstep) { g_lockstep = lockstep; }

void audio_engine_lockstep_frame() {
  if (!g_lockstep) return;
  AudioEngine* engine = audio_engine_get();
  AudioOutput* output = engine ? engine->engine_output() : nullptr;
  if (!output) return;
  static std::vector<float> pass;
  pass.resize(size_t{zev::audio::kPassFrames} * zev::audio::xaudio_device_channels());
  for (uint32_t due = zev::audio::xaudio_lockstep_passes_due(); due > 0; --due) {
    engine->streamer().wait_idle(kLockstepReadWaitMs);
    output->audio_output_step();
    engine->streamer().wait_idle(kLockstepReadWaitMs);
    zev::audio::xaudio_offline_render(pass.data(), zev::audio::kPassFrames);
  }
}

}  // namespace title
