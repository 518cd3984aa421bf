#include "runtime/audio/voice_stack.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstring>

namespace zev::audio {

namespace {

// The stereo fold into a buffer that overlaps none of the pass's, so the compiler may take
// several frames per instruction (the same operations on each frame).
void FoldStereo(const float* __restrict pass, float* __restrict interleaved) {
  const float* fl = pass;
  const float* fr = pass + kPassFrames;
  const float* c = pass + 2 * kPassFrames;
  const float* rl = pass + 4 * kPassFrames;
  const float* rr = pass + 5 * kPassFrames;
  // The centre and each rear fold in at -3 dB; the low-frequency channel is dropped.
  for (uint32_t i = 0; i < kPassFrames; ++i) {
    interleaved[2 * i] = fl[i] + kDownmixFold * (c[i] + rl[i]);
    interleaved[2 * i + 1] = fr[i] + kDownmixFold * (c[i] + rr[i]);
  }
}

}  // namespace

void DownmixPass(const float* pass, uint32_t device_channels, float* interleaved) {
  if (device_channels == kStackChannels) {
    for (uint32_t i = 0; i < kPassFrames; ++i) {
      for (uint32_t ch = 0; ch < kStackChannels; ++ch) {
        interleaved[i * kStackChannels + ch] = pass[ch * kPassFrames + i];
      }
    }
    return;
  }
  FoldStereo(pass, interleaved);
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
  if (effect) {
    effect->effect_add_ref();
  } else {
    voice->packets = std::make_unique<PacketRing>();
  }
  std::lock_guard<std::mutex> hold(voices_lock_);
  lock_.lock();
  voices_.push_back(std::move(voice));
  Voice* created = voices_.back().get();
  lock_.unlock();
  return created;
}

uint32_t VoiceStack::voice_count() {
  std::lock_guard<std::mutex> hold(voices_lock_);
  return static_cast<uint32_t>(voices_.size());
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

bool VoiceStack::SubmitPacket(Voice* voice, const void* data, uint32_t bytes) {
  PacketRing* ring = voice->packets.get();
  if (!ring || bytes > kMaxPacketBytes) return false;
  const uint32_t submitted = ring->submitted.load(std::memory_order_relaxed);
  if (submitted - ring->played.load(std::memory_order_acquire) >= PacketRing::kSlots) return false;
  PacketRing::Slot& slot = ring->slots[submitted % PacketRing::kSlots];
  slot.frames = bytes / 4;
  std::memcpy(slot.samples.data(), data, size_t{slot.frames} * 4);
  ring->submitted.store(submitted + 1, std::memory_order_release);
  return true;
}

namespace {

// True when count 16-bit samples are all 0; eight an instruction (the compiler's vector
// extension), and sound is told from its first few dozen samples, usually.
bool Zeros(const int16_t* samples, uint32_t count) {
  using Halves8 = uint16_t __attribute__((vector_size(16)));
  constexpr uint32_t kStep = 32;
  uint32_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    Halves8 h[kStep / 8];
    std::memcpy(h, samples + i, sizeof h);
    const Halves8 bits = (h[0] | h[1]) | (h[2] | h[3]);
    uint64_t words[2];
    std::memcpy(words, &bits, sizeof words);
    if ((words[0] | words[1]) != 0) return false;
  }
  for (; i < count; ++i) {
    if (samples[i] != 0) return false;
  }
  return true;
}

}  // namespace

bool VoiceStack::PlayPackets(Voice* voice) {
  // 16-bit stereo frames into the first two channels.
  PacketRing* ring = voice->packets.get();
  if (!ring) return false;
  const uint32_t channels = std::min<uint32_t>(2, voice->channels);
  uint32_t frame = 0;
  bool wrote = false;
  uint32_t played = ring->played.load(std::memory_order_relaxed);
  const uint32_t submitted = ring->submitted.load(std::memory_order_acquire);
  while (frame < kPassFrames && played != submitted) {
    const PacketRing::Slot& packet = ring->slots[played % PacketRing::kSlots];
    if (voice->packet_offset < packet.frames) {
      // The packet's run that fits the pass, a channel at a time.
      const uint32_t run = std::min(kPassFrames - frame, packet.frames - voice->packet_offset);
      const int16_t* from = packet.samples.data() + size_t{voice->packet_offset} * 2;
      // A run of silence (the player's packets while it plays nothing) would write +0.0 over
      // the +0.0 the pass began with.
      if (!Zeros(from, 2 * run)) {
        wrote = true;
        for (uint32_t ch = 0; ch < channels; ++ch) {
          float* to = voice->buffer.data() + ch * kPassFrames + frame;
          for (uint32_t i = 0; i < run; ++i) {
            to[i] = static_cast<float>(from[2 * i + ch]) / 32768.0f;
          }
        }
      }
      frame += run;
      voice->packet_offset += run;
    }
    if (voice->packet_offset >= packet.frames) {
      // The slot goes back to the submitter: nothing is freed here.
      ++played;
      voice->packet_offset = 0;
      ring->played.store(played, std::memory_order_release);
    }
  }
  return wrote;
}

namespace {

// One channel's send: two voices' buffers, which never overlap, so the compiler may take several
// samples per instruction (the same operations on each sample).
void SendChannel(float* __restrict target, const float* __restrict source, float level) {
  for (uint32_t i = 0; i < kPassFrames; ++i) target[i] += source[i] * level;
}

// The bits of a pass channel's samples ORed together: 0 when it holds +0.0 throughout, the sign
// bit alone when it holds zeros of both signs. Four samples an instruction (the compiler's vector
// extension); a sounding channel is told from its first few dozen samples, usually, and its
// result then has a magnitude bit set (the rest is not read).
uint32_t BitsOf(const float* channel) {
  using Words4 = uint32_t __attribute__((vector_size(16)));
  constexpr uint32_t kStep = 32;
  Words4 all = {0, 0, 0, 0};
  for (uint32_t i = 0; i < kPassFrames; i += kStep) {
    Words4 w[kStep / 4];
    std::memcpy(w, channel + i, sizeof w);
    all |= ((w[0] | w[1]) | (w[2] | w[3])) | ((w[4] | w[5]) | (w[6] | w[7]));
    const Words4 magnitude = all << 1;
    if ((magnitude[0] | magnitude[1] | magnitude[2] | magnitude[3]) != 0) break;
  }
  return all[0] | all[1] | all[2] | all[3];
}

constexpr uint32_t kSignBit = 0x80000000u;

// Clears the channels of the voice's buffer that may hold anything but +0.0.
void ClearForPass(Voice* voice) {
  const uint32_t all = (1u << voice->channels) - 1;
  if ((voice->clear_channels & all) == 0) {
    std::fill(voice->buffer.begin(), voice->buffer.end(), 0.0f);
  } else {
    for (uint32_t c = 0; c < voice->channels; ++c) {
      if (voice->clear_channels & (1u << c)) continue;
      std::fill_n(voice->buffer.data() + c * kPassFrames, kPassFrames, 0.0f);
    }
  }
  voice->clear_channels = all;
}

}  // namespace

void VoiceStack::Send(Voice& voice) {
  Voice* destination = voice.send.destination;
  // The channel checks below trust each buffer to hold kPassFrames samples per channel.
  assert((voice.send.count == 0 || destination != nullptr) && "a send without a destination");
  assert(voice.buffer.size() >= size_t{voice.channels} * kPassFrames &&
         (destination == nullptr ||
          destination->buffer.size() >= size_t{destination->channels} * kPassFrames) &&
         "a voice buffer shorter than its channels");
  // A silent channel times a finite level is zeros, which leave a summing destination as it is.
  const bool skip_silent = destination && destination->summing && std::isfinite(voice.send.level);
  for (uint32_t e = 0; e < voice.send.count; ++e) {
    const uint32_t in = voice.send.input_of[e];
    const uint32_t out = voice.send.output_of[e];
    if (in >= voice.channels || out >= destination->channels) continue;
    if (skip_silent) {
      const uint32_t bit = 1u << in;
      if (voice.clear_channels & bit) continue;
      const uint32_t bits = BitsOf(voice.buffer.data() + in * kPassFrames);
      if (bits == 0) voice.clear_channels |= bit;  // the next pass need not clear it
      if ((bits & ~kSignBit) == 0) continue;
    }
    SendChannel(destination->buffer.data() + out * kPassFrames,
                voice.buffer.data() + in * kPassFrames, voice.send.level);
    destination->clear_channels &= ~(1u << out);
  }
}

void VoiceStack::RenderPass(float* interleaved) {
  // The wait for the lock is timed (the clock is read without a system call): a real-time pass
  // that waits on another thread's hold is what glitches, so its longest wait is reported.
  const auto asked = std::chrono::steady_clock::now();
  lock_.lock();
  const auto waited = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - asked)
          .count());
  uint64_t longest = longest_lock_wait_ns_.load(std::memory_order_relaxed);
  while (waited > longest &&
         !longest_lock_wait_ns_.compare_exchange_weak(longest, waited, std::memory_order_relaxed)) {
  }
  // Each buffer starts the pass at +0.0; a channel still clear from the pass before is not
  // written again (at rest most are: silent sets, sends of silence).
  ClearForPass(&output_);
  output_.summing = true;
  for (auto& voice : voices_) {
    if (!voice->submix) continue;
    ClearForPass(voice.get());
    voice->summing = true;
  }
  for (auto& voice : voices_) {  // sources first, so every submix has its inputs
    if (voice->submix || !voice->started) continue;
    ClearForPass(voice.get());
    bool written = true;
    if (voice->effect) {
      voice->effect->effect_process(voice.get());
    } else {
      written = PlayPackets(voice.get());
    }
    if (voice->reverb) voice->reverb->Process(voice->buffer.data(), voice->channels);
    if (written || voice->reverb) voice->clear_channels = 0;
    Send(*voice);
  }
  for (auto& voice : voices_) {
    if (!voice->submix || !voice->started) continue;
    voice->summing = false;  // its effect and reverb may leave any value
    if (voice->effect) voice->effect->effect_process(voice.get());
    if (voice->reverb) voice->reverb->Process(voice->buffer.data(), voice->channels);
    if (voice->effect || voice->reverb) voice->clear_channels = 0;
    Send(*voice);
  }
  DownmixPass(output_.buffer.data(), device_channels_, interleaved);
  lock_.unlock();
  passes_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zev::audio
