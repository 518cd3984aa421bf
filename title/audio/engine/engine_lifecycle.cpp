#include "audio/engine/engine_lifecycle.h"

#include "audio/engine/audio_diag.h"
#include "audio/engine/audio_engine.h"
#include "runtime/audio/voices.h"
#include "runtime/kernel/log.h"

namespace title {

bool audio_engine_startup() {
  zev::audio::xaudio_initialize(zev::audio::kStackChannels);
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  if (!engine) {
    TITLE_LOG_ERROR(audio_log_category(), "audio engine unavailable; running silent");
    return false;
  }
  engine->engine_start();
  return true;
}

void audio_engine_shutdown() {
  if (AudioEngine* engine = audio_engine_get()) {
    GraphManager* manager = engine->engine_graph_manager();
    if (manager->timing_enabled()) {
      // Read once the output thread is joined: it writes the table while it runs.
      engine->engine_stop();
      graph_timing_dump(manager->timing_table(), kGraphTimingDumpColumns);
    }
  }
  audio_engine_destroy();
  zev::audio::xaudio_shutdown();
}

}  // namespace title
