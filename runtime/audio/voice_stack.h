// The voice stack behind runtime/audio/voices.h: voices and submixes, the per-pass render into a
// 6-channel sum under the stack lock, and the downmix to the device layout. The back ends
// (SDL device, null clock, offline) call RenderPass; nothing here knows which one runs.
#pragma once

#include <atomic>
#include <thread>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/audio/voice_reverb.h"
#include "runtime/audio/voices.h"

namespace zev::audio {

struct Voice {
  uint32_t channels = 0;
  bool submix = false;
  bool started = false;
  VoiceSend send;
  VoiceEffect* effect = nullptr;
  std::vector<float> buffer;                  // channels x kPassFrames, planar
  std::deque<std::vector<int16_t>> packets;  // 16-bit stereo frames waiting to play
  size_t packet_offset = 0;                   // frames of the front packet already played
  bool polled = false;
  // Set by the first environment call: from then on the pass is replaced by its wet signal.
  std::unique_ptr<VoiceReverb> reverb;
};

// The stack's spin lock: bounded spinning, then yields.
// Recursive: an effect's parameter operation takes the lock itself, also when the stack calls it
// already holding the lock (xaudio_voice_set_param).
class StackLock {
 public:
  void lock();
  void unlock();

 private:
  std::atomic<bool> held_{false};
  std::atomic<std::thread::id> owner_{};
  uint32_t depth_ = 0;  // the owner's only
};

// The stereo downmix's fold factor for the centre and the rears.
inline constexpr float kDownmixFold = 0.70710678f;

// Folds a 6-channel planar pass into `device_channels` (2 or 6) interleaved frames.
void DownmixPass(const float* pass, uint32_t device_channels, float* interleaved);

class VoiceStack {
 public:
  explicit VoiceStack(uint32_t device_channels);
  ~VoiceStack();
  VoiceStack(const VoiceStack&) = delete;
  VoiceStack& operator=(const VoiceStack&) = delete;

  Voice* CreateVoice(uint32_t channels, bool submix, const VoiceSend& send, VoiceEffect* effect);
  // Removes the voice, and the voices that send into it, between passes.
  void DestroyVoice(Voice* voice);
  // Gives the voice its reverb (built here, on the caller's thread, the first time) and
  // configures it under the stack lock, between passes.
  void SetEnvironment(Voice* voice, const ReverbEnvironment& environment);
  // Renders one pass and writes it downmixed into interleaved (kPassFrames x device channels).
  void RenderPass(float* interleaved);
  StackLock& lock() { return lock_; }
  uint32_t device_channels() const { return device_channels_; }
  Voice* output() { return &output_; }
  uint64_t passes() const { return passes_.load(std::memory_order_relaxed); }

 private:
  void Send(const Voice& voice);
  static void PlayPackets(Voice* voice);

  uint32_t device_channels_;
  StackLock lock_;
  std::mutex voices_lock_;  // creation against the pass
  std::vector<std::unique_ptr<Voice>> voices_;
  Voice output_;
  std::atomic<uint64_t> passes_{0};
};

}  // namespace zev::audio
