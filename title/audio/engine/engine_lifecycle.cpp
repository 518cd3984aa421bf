#include "audio/engine/engine_lifecycle.h"

#include "audio/base/audio_diag.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/engine_lockstep.h"
#include "runtime/audio/voices.h"
#include "runtime/kernel/log.h"

namespace title {

// The stereo layout the device gets, and so the lockstep capture too.
constexpr uint32_t kLockstepChannels = 2;

bool audio_engine_startup() {
  const bool lockstep = zev::audio::xaudio_lockstep_requested();
  if (lockstep) {
    zev::audio::xaudio_initialize_offline(kLockstepChannels);
  } else {
    zev::audio::xaudio_initialize(zev::audio::kStackChannels);
  }
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  if (!engine) {
    TITLE_LOG_ERROR(audio_log_category(), "audio engine unavailable; running silent");
    return false;
  }
  // Lockstep: no output thread; the title's frames step the engine (engine_lockstep.h).
  audio_engine_set_lockstep(lockstep);
  if (lockstep) {
    engine->engine_start_stepped();
    TITLE_LOG_INFO(audio_log_category(), "audio: rendered in lockstep with the frames");
  } else {
    engine->engine_start();
  }
  return true;
}

bool audio_engine_shutdown() {
  if (AudioEngine* engine = audio_engine_get()) {
    GraphManager* manager = engine->engine_graph_manager();
    // Read once the output thread is joined: it writes the table while it runs.
    if (manager->timing_enabled() && engine->engine_stop_joined()) {
      graph_timing_dump(manager->timing_table(), kGraphTimingDumpColumns);
    }
  }
  audio_engine_set_lockstep(false);
  const bool joined = audio_engine_destroy();
  zev::audio::xaudio_shutdown();
  return joined;
}

}  // namespace title
