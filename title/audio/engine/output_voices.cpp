// The output's platform voices on the open audio stack.
#include <algorithm>

#include "audio/base/audio_diag.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/final_mix.h"
#include "runtime/kernel/music_player.h"

namespace title {

namespace {

// Level of every send.
constexpr float kVoiceSendLevel = 1.0f;

zev::audio::VoiceSend Identity(uint32_t channels, zev::audio::Voice* destination) {
  zev::audio::VoiceSend send;
  send.destination = destination;
  send.count = static_cast<uint8_t>(channels);
  for (uint32_t c = 0; c < channels; ++c) {
    send.input_of[c] = static_cast<uint8_t>(c);
    send.output_of[c] = static_cast<uint8_t>(c);
  }
  send.level = kVoiceSendLevel;
  return send;
}

}  // namespace

bool AudioOutput::audio_output_start_voices() {
  using namespace zev::audio;
  if (!xaudio_is_open() || main_voice_) return false;
  if (const uint32_t period = xaudio_passes_per_wake(); period != 0) {
    refill_frames_ = period;
    // A device playing in real time hears the loop's lead: keep it short. An offline stack's
    // caller steps the loop itself and keeps the whole rotation.
    if (xaudio_realtime()) {
      set_lead_frames(std::max(kDeviceLeadFrames, 2 * period));
      set_start_delay((period - 1) * kFramePeriodSeconds + kStartDelayMarginSeconds);
    }
  }
  // Everything the game plays meets in the limiter's submix before the device: the final mix and
  // the reverb's wet return, whose sum is where coinciding events pile up. A submix runs after
  // every source voice, so it is made first and the music voice's submix (which plays no user
  // music here) goes straight on.
  limiter_.set_stereo_fold(xaudio_device_channels() != kStackChannels);
  limit_voice_ = xaudio_create_submix(6, kAudioSampleRate, Identity(6, nullptr), &limiter_);
  if (!limit_voice_) audio_error_printf("audio output: the platform refused the limiter's submix");
  xaudio_voice_start(limit_voice_, 0);
  main_effect_.attach(this, kFinalMixMainSets);
  main_voice_ =
      xaudio_create_voice(6, kAudioSampleRate, Identity(6, limit_voice_), &main_effect_);
  if (!main_voice_) {
    audio_error_printf("audio output: the platform refused the main voice");
    // Nothing made stays: the limiter's submix runs this output's member, and a stop without a
    // main voice would pass it by.
    audio_output_stop_voices();
    audio_output_detach_readers();
    return false;
  }
  xaudio_voice_start(main_voice_, 0);
  for (uint32_t i = 0; i < voiced_count_; ++i) {
    // Input channel 0 to front left, front right, front left, front right: each front twice.
    VoiceSend send;
    send.count = 4;
    const uint8_t outputs[4] = {0, 1, 0, 1};
    for (uint32_t e = 0; e < 4; ++e) send.output_of[e] = outputs[e];
    send.level = kVoiceSendLevel;
    send.destination = limit_voice_;
    voice_effects_[i].attach(this, i);
    platform_voices_[i] = xaudio_create_voice(1, kAudioSampleRate, send, &voice_effects_[i]);
    if (platform_voices_[i]) {
      xaudio_voice_start(platform_voices_[i], 0);
    } else {
      audio_error_printf("audio output: the platform refused voice %u", i);
      indexed_read_[i] = false;
    }
  }
  level_voice_ = xaudio_create_submix(6, kAudioSampleRate, Identity(6, nullptr), &upmix_);
  if (level_voice_) {
    xaudio_voice_start(level_voice_, 0);
    music_voice_ = xaudio_create_voice(2, kAudioSampleRate, Identity(2, level_voice_), nullptr);
  }
  // The music player takes the music voice from here on (the runtime's player plays no user
  // music, and answers so, but still asks for packets through the callback).
  if (music_voice_) {
    zev::kernel::XMPSetMusicCallback(&AudioOutput::MusicCallbackEntry, this);
    xaudio_voice_start(music_voice_, 0);
  }
  return true;
}

void AudioOutput::audio_output_detach_readers() {
  main_read_ = false;
  for (bool& read : indexed_read_) read = false;
}

void AudioOutput::audio_output_stop_voices() {
  using namespace zev::audio;
  if (music_voice_) zev::kernel::XMPSetMusicCallback(nullptr, nullptr);
  if (limit_voice_ && main_voice_) {
    audio_debug_printf("audio output: the peak limiter lowered the gain in %llu passes",
                       static_cast<unsigned long long>(limiter_.passes_limited()));
  }
  // The submix takes the music voice with it.
  for (Voice* voice : {main_voice_, level_voice_}) xaudio_voice_destroy(voice);
  for (Voice*& voice : platform_voices_) {
    xaudio_voice_destroy(voice);
    voice = nullptr;
  }
  // Last, once nothing sends into it (a destroyed submix takes its senders with it).
  xaudio_voice_destroy(limit_voice_);
  main_effect_.attach(nullptr, kFinalMixMainSets);
  for (auto& effect : voice_effects_) effect.attach(nullptr, 0);
  main_voice_ = level_voice_ = music_voice_ = limit_voice_ = nullptr;
}

void AudioOutput::audio_output_set_effect_params(const void* params, uint32_t i) {
  if (i >= kMaxPlatformVoices || !platform_voices_[i]) return;
  const zev::audio::VoiceParamBlock value{params, kEffectParamsBytes};
  zev::audio::xaudio_voice_set_param(platform_voices_[i], zev::audio::kEnvironmentParamA,
                                     zev::audio::kEnvironmentParamB,
                                     zev::audio::kEnvironmentParamC, &value);
}

void AudioOutput::audio_output_set_level(float value) {
  if (!level_voice_) return;
  zev::audio::xaudio_voice_set_param(level_voice_, 0, 3, 1, &value);
}

void AudioOutput::audio_output_set_word(uint32_t value) {
  if (!level_voice_) return;
  level_word_ = value;
  zev::audio::xaudio_voice_set_param(level_voice_, 0, 4, 2, &level_word_);
}

void AudioOutput::audio_output_set_voice_word(uint32_t value) {
  if (!main_voice_) return;
  voice_word_ = value;
  zev::audio::xaudio_voice_set_param(main_voice_, 0, 4, 2, &voice_word_);
}

void AudioOutput::MusicCallbackEntry(void* output, const void* buffer) {
  auto* self = static_cast<AudioOutput*>(output);
  self->audio_output_music_callback(buffer, self->music_control_ && self->music_control_->load(
                                                                        std::memory_order_relaxed) != 0);
}

void AudioOutput::audio_output_music_callback(const void* buffer, bool title_has_music_control) {
  if (!title_has_music_control || !buffer || !music_voice_) return;
  zev::audio::VoiceState state;
  if (zev::audio::xaudio_voice_get_state(music_voice_, &state) != 0) return;
  if (state.status & zev::audio::kVoiceWantsPacket) {
    zev::audio::xaudio_voice_submit_packet(music_voice_, {buffer, zev::kernel::kMusicPacketBytes});
  }
}

}  // namespace title
