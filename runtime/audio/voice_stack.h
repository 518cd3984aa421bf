// The voice stack behind runtime/audio/voices.h: voices and submixes, the per-pass render into a
// 6-channel sum under the stack lock, and the downmix to the device layout. The back ends
// (SDL device, null clock, offline) call RenderPass; nothing here knows which one runs.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/audio/voice_reverb.h"
#include "runtime/kernel/sync.h"
#include "runtime/audio/voices.h"

namespace zev::audio {

// The packets a voice without an effect queues: a fixed ring filled by one submitting thread and
// emptied by the pass, so neither side allocates, frees or waits on the other.
struct PacketRing {
  static constexpr uint32_t kSlots = 4;
  struct Slot {
    std::array<int16_t, kMaxPacketBytes / 2> samples;
    uint32_t frames = 0;  // 16-bit stereo frames in samples
  };
  std::array<Slot, kSlots> slots;
  std::atomic<uint32_t> submitted{0};  // the submitter's only
  std::atomic<uint32_t> played{0};     // the pass's only
  // Packets submitted and not yet played, 0..kSlots, from any thread: played is read first, so
  // the later reading of submitted is never behind it; a pass meanwhile only makes it high, and
  // that is capped.
  uint32_t queued() const {
    const uint32_t taken = played.load(std::memory_order_acquire);
    const uint32_t given = submitted.load(std::memory_order_acquire);
    return std::min(given - taken, kSlots);
  }
};

struct Voice {
  uint32_t channels = 0;
  bool submix = false;
  std::atomic<bool> started{false};
  VoiceSend send;
  VoiceEffect* effect = nullptr;
  std::vector<float> buffer;             // channels x kPassFrames, planar
  std::unique_ptr<PacketRing> packets;   // voices without an effect only
  uint32_t packet_offset = 0;            // frames of the front packet already played
  std::atomic<bool> polled{false};
  // During a pass: the buffer holds only the sends made into it since its clear to +0.0, so no
  // -0.0 (a sum begun at +0.0 never becomes one), and a send of zeros would change nothing.
  bool summing = false;
  // Bit c: channel c holds +0.0 throughout (cleared, or found so, and not written since), so the
  // next pass need not clear it. Whatever writes a channel drops its bit.
  uint32_t clear_channels = 0;
  // Set by the first environment call: from then on the pass is replaced by its wet signal.
  std::unique_ptr<VoiceReverb> reverb;
};

// The stack's lock: the pass takes it on a real-time thread (the device's, or the null clock)
// and the title's parameter calls take it on ordinary ones, so it inherits priority.
// Recursive: an effect's parameter operation takes the lock itself, also when the stack calls it
// already holding the lock (xaudio_voice_set_param).
using StackLock = kernel::InheritingMutex;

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
  // Voices and submixes alive, the output apart.
  uint32_t voice_count();
  // The longest a pass waited for the stack lock, in nanoseconds (read and cleared).
  uint64_t take_longest_lock_wait_ns() { return longest_lock_wait_ns_.exchange(0); }

 private:
  void Send(Voice& voice);
  // Writes the next packets' frames into the first two channels of a buffer cleared for the
  // pass; true when it wrote anything but +0.0.
  static bool PlayPackets(Voice* voice);

 public:
  // Copies a packet into the voice's ring; false when the voice takes no packets, the packet is
  // larger than a slot or the ring is full. One submitting thread at a time; no lock is taken.
  static bool SubmitPacket(Voice* voice, const void* data, uint32_t bytes);

  uint32_t device_channels_;
  StackLock lock_;
  std::mutex voices_lock_;  // creation against the pass
  std::vector<std::unique_ptr<Voice>> voices_;
  Voice output_;
  std::atomic<uint64_t> passes_{0};
  std::atomic<uint64_t> longest_lock_wait_ns_{0};
};

}  // namespace zev::audio
