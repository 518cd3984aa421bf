// The engine's reverb path: the title's block of environment values goes to the output, which
// hands it to the platform voice's reverb.
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"

namespace title {

void AudioEngine::engine_set_effect_params(const void* params, uint32_t voice) {
  // The title only sends after start-up; a block sent before the start has nowhere to go.
  if (output_) output_->audio_output_set_effect_params(params, voice);
}

}  // namespace title
