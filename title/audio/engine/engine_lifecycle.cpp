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
  audio_engine_destroy();
  zev::audio::xaudio_shutdown();
}

}  // namespace title
