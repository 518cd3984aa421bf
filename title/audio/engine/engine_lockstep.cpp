#include "audio/engine/engine_lockstep.h"

#include <vector>

#include "audio/base/audio_diag.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "runtime/audio/voices.h"

namespace title {

namespace {

// How long a pass waits for the streamer's reads. A read is a file chunk, done in well under a
// millisecond of work; the bound is generous because a loaded machine may leave the worker
// unscheduled for a while, and a pass rendered before its read lands would not repeat.
constexpr uint32_t kLockstepReadWaitMs = 60000;

bool g_lockstep = false;

// The streamer's reads done before the render goes on; when they are not, the capture may differ
// from another run of the same frames, which is said (once) rather than passed over.
void WaitForReads(AudioEngine* engine) {
  static bool reported = false;
  if (engine->streamer().wait_idle(kLockstepReadWaitMs) || reported) return;
  reported = true;
  audio_error_printf("lockstep audio: the streamer's reads did not finish within %u ms; this "
                     "capture may differ from another run of the same frames",
                     kLockstepReadWaitMs);
}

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
    WaitForReads(engine);
    output->audio_output_step();
    WaitForReads(engine);
    zev::audio::xaudio_offline_render(pass.data(), zev::audio::kPassFrames);
  }
}

}  // namespace title
