#include "runtime/audio/voice_stack.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <thread>

namespace zev::audio {

namespace {
constexpr int kLockSpins = 64;
}  // namespace

void StackLock::lock() {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return;
  }
  for (;;) {
    for (int i = 0; i < kLockSpins; ++i) {
      bool expected = false;
      if (held_.compare_exchange_weak(expected, true, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return;
      }
    }
    std::this_thread::yield();
  }
}

void StackLock::unlock() {
  if (--depth_ != 0) return;
  owner_.store(std::thread::id{}, std::memory_order_relaxed);
  held_.store(false, std::memory_order_release);
}

void DownmixPass(const float* pass, uint32_t device_channels, float* interleaved) {
  const float* fl = pass;
  const float* fr = pass + kPassFrames;
  const float* c = pass + 2 * kPassFrames;
  const float* rl = pass + 4 * kPassFrames;
  const float* rr = pass + 5 * kPassFrames;
  if (device_channels == kStackChannels) {
    for (uint32_t i = 0; i < kPassFrames; ++i) {
      for (uint32_t ch = 0; ch < kStackChannels; ++ch) {
        interleaved[i * kStackChannels + ch] = pass[ch * kPassFrames + i];
      }
    }
    return;
  }
  // Stereo: the centre and each rear fold in at -3 dB; the low-frequency channel is dropped.
  for (uint32_t i = 0; i < kPassFrames; ++i) {
    interleaved[2 * i] = fl[i] + kDownmixFold * (c[i] + rl[i]);
    interleaved[2 * i + 1] = fr[i] + kDownmixFold * (c[i] + rr[i]);
  }
}

VoiceStack::VoiceStack(uint32_t device_channels)
    : device_channels_(device_channels == kStackChannels ? kStackChannels : 2) {
  output_.channels = kStackChannels;
  output_.submix = true;
  output_.started = true;
  output_.buffer.assign(kStackChannels * kPassFrames, 0.0f);
}

VoiceStack::~VoiceStack() {
  std::lock_guard<std::mutex> hold(voices_lock_);
  for (auto& voice : voices_) {
    if (voice->effect) voice->effect->effect_release();
  }
}

Voice* VoiceStack::CreateVoice(uint32_t channels, bool submix, const VoiceSend& send,
                               VoiceEffect* effect) {
  if (channels == 0 || channels > kMaxVoiceChannels || send.count > kMaxVoiceChannels) {
    return nullptr;
  }
  auto voice = std::make_unique<Voice>();
  voice->channels = channels;
  voice->submix = submix;
  voice->send = send;
  if (!voice->send.destination) voice->send.destination = &output_;
  voice->effect = effect;
  voice->buffer.assign(size_t{channels} * kPassFrames, 0.0f);
  if (effect) effect->effect_add_ref();
  std::lock_guard<std::mutex> hold(voices_lock_);
  lock_.lock();
  voices_.push_back(std::move(voice));
  Voice* created = voices_.back().get();
  lock_.unlock();
  return created;
}

void VoiceStack::DestroyVoice(Voice* voice) {
  std::lock_guard<std::mutex> hold(voices_lock_);
  lock_.lock();
  std::vector<std::unique_ptr<Voice>> gone;
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (it->get() == voice || (*it)->send.destination == voice) {
      gone.push_back(std::move(*it));
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
  lock_.unlock();
  for (auto& v : gone) {
    if (v->effect) v->effect->effect_release();
  }
}

void VoiceStack::SetEnvironment(Voice* voice, const ReverbEnvironment& environment) {
  std::lock_guard<std::mutex> hold(voices_lock_);
  std::unique_ptr<VoiceReverb> built;
  if (!voice->reverb) built = std::make_unique<VoiceReverb>();  // the pass never allocates
  lock_.lock();
  if (built) voice->reverb = std::move(built);
  voice->reverb->Configure(environment);
  lock_.unlock();
}

void VoiceStack::PlayPackets(Voice* voice) {
  // 16-bit stereo frames into the first two channels.
  uint32_t frame = 0;
  while (frame < kPassFrames && !voice->packets.empty()) {
    const std::vector<int16_t>& packet = voice->packets.front();
    const size_t frames = packet.size() / 2;
    while (frame < kPassFrames && voice->packet_offset < frames) {
      for (uint32_t ch = 0; ch < std::min<uint32_t>(2, voice->channels); ++ch) {
        voice->buffer[ch * kPassFrames + frame] =
            static_cast<float>(packet[voice->packet_offset * 2 + ch]) / 32768.0f;
      }
      ++frame;
      ++voice->packet_offset;
    }
    if (voice->packet_offset >= frames) {
      voice->packets.pop_front();
      voice->packet_offset = 0;
    }
  }
}

void VoiceStack::Send(const Voice& voice) {
  Voice* destination = voice.send.destination;
  // The channel checks below trust each buffer to hold kPassFrames samples per channel.
  assert((voice.send.count == 0 || destination != nullptr) && "a send without a destination");
  assert(voice.buffer.size() >= size_t{voice.channels} * kPassFrames &&
         (destination == nullptr ||
          destination->buffer.size() >= size_t{destination->channels} * kPassFrames) &&
         "a voice buffer shorter than its channels");
  for (uint32_t e = 0; e < voice.send.count; ++e) {
    const uint32_t in = voice.send.input_of[e];
    const uint32_t out = voice.send.output_of[e];
    if (in >= voice.channels || out >= destination->channels) continue;
    const float* source = voice.buffer.data() + in * kPassFrames;
    float* target = destination->buffer.data() + out * kPassFrames;
    for (uint32_t i = 0; i < kPassFrames; ++i) target[i] += source[i] * voice.send.level;
  }
}

void VoiceStack::RenderPass(float* interleaved) {
  lock_.lock();
  std::fill(output_.buffer.begin(), output_.buffer.end(), 0.0f);
  for (auto& voice : voices_) {
    if (voice->submix) std::fill(voice->buffer.begin(), voice->buffer.end(), 0.0f);
  }
  for (auto& voice : voices_) {  // sources first, so every submix has its inputs
    if (voice->submix || !voice->started) continue;
    std::fill(voice->buffer.begin(), voice->buffer.end(), 0.0f);
    if (voice->effect) {
      voice->effect->effect_process(voice.get());
    } else {
      PlayPackets(voice.get());
    }
    if (voice->reverb) voice->reverb->Process(voice->buffer.data(), voice->channels);
    Send(*voice);
  }
  for (auto& voice : voices_) {
    if (!voice->submix || !voice->started) continue;
    if (voice->effect) voice->effect->effect_process(voice.get());
    if (voice->reverb) voice->reverb->Process(voice->buffer.data(), voice->channels);
    Send(*voice);
  }
  DownmixPass(output_.buffer.data(), device_channels_, interleaved);
  lock_.unlock();
  passes_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zev::audio
