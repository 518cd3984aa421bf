// The engine's reverb path: the title's block of environment values goes to the output, which
// hands it to the platform voice's reverb.
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"

namespace title {

void AudioEngine::engine_set_effect_params(const void* params, uint32_t voice) {
  // The title only sends after start-up; a block sent before the start has nowhere to go.
  if (output_) output_->audio_output_set_effect_params(params, voice);
}

void AudioEngine::engine_set_output_level(float value) {
  if (output_) output_->audio_output_set_level(value);
}

void AudioEngine::engine_set_output_word(uint32_t value) {
  if (output_) output_->audio_output_set_word(value);
}

void AudioEngine::engine_set_voice_word(uint32_t value) {
  if (output_) output_->audio_output_set_voice_word(value);
}

void AudioEngine::engine_wake_output() {
  if (output_) output_->audio_output_wake();
}

}  // namespace title
