// The output's peak limiter: the last stage of everything the player hears (the final mix and
// the reverb's return together), holding the true peak (the waveform between the samples, as a
// 4x oversampling meter reads it) at kPeakCeiling whatever piles up. Each event of the mix is set
// to stay under the ceiling alone; where several coincide the limiter lowers the gain for the few
// milliseconds of their crests and lets it back within about a tenth of a second, so a game that
// piles nothing up passes through untouched, only delayed by kPeakLookAheadFrames.
//
// The gain is found ahead of the sound: each sample's need (ceiling over its peak, the
// interpolated points on either side included) is the least over the look-ahead, recovers
// smoothly, and is averaged over the look-ahead, so it slopes down to meet a crest rather than
// stepping on it. Every channel takes one gain, so the image does not move. Fixed arrays, no
// allocation, no lock: it runs on the audio stack's pass; the same input gives the same output.
#pragma once

#include <cstdint>

namespace title {

// The ceiling: a few tenths of a decibel under -3 dBTP, for the 16-bit rounding of a capture and
// the meter's own interpolation.
inline constexpr float kPeakCeiling = 0.6918f;  // -3.2 dBFS
// Frames the gain sees ahead; the output is delayed by this plus the interpolator's half length.
inline constexpr uint32_t kPeakLookAheadFrames = 128;
// Frames from a sample's arrival to its leaving the limiter (2.8 ms at 48 kHz).
inline constexpr uint32_t kPeakInterpolatorDelay = 6;
inline constexpr uint32_t kPeakLimiterDelay = kPeakLookAheadFrames - 1 + kPeakInterpolatorDelay;

class PeakLimiter {
 public:
  static constexpr uint32_t kMaxChannels = 6;
  static constexpr uint32_t kBlock = 256;

  PeakLimiter();
  // stereo_fold: the device hears the six channels folded to two (centre and rears at -3 dB,
  // the low-frequency channel dropped), so the peaks to hold are the fold's; otherwise each
  // channel's own.
  void set_stereo_fold(bool fold) { fold_ = fold; }
  // Back to silence and full gain.
  void reset();
  // One block of `channels` (1..6) planar channels of kBlock frames, in place: the block as it
  // was kPeakLimiterDelay frames ago, at the gain its peaks allow.
  void process(float* planar, uint32_t channels);

  // The least gain applied in the last block (1: untouched), and the blocks that lowered it.
  float last_block_gain() const { return last_block_gain_; }
  uint64_t blocks_limited() const { return blocks_limited_; }

 private:
  static constexpr uint32_t kTaps = 12;
  static constexpr uint32_t kPhases = 4;
  static constexpr uint32_t kRing = 256;  // a power of two above the look-ahead
  static constexpr uint32_t kDetectors = 6;

  // The detector streams (the fold's two or the channels themselves) for one block, after the
  // last kTaps - 1 frames of the block before.
  uint32_t Detect(const float* planar, uint32_t channels);
  // Each frame's need, from the block's sample and interpolated peaks; true when every one is 1.
  bool Needs(uint32_t detectors);
  // Full gain over the whole look-ahead: a block that needs nothing passes as it came.
  bool AtRest();
  // One need in, one gain out (for the frame kLookAheadFrames - 1 before it).
  float Step(float need);

  bool fold_ = true;
  // Interpolator phases 1..3 (phase 0 is the sample itself), and the sum of each one's
  // magnitudes: a block whose peak times the largest sum is under the ceiling needs no phases.
  float phase_[kPhases][kTaps] = {};
  float phase_gain_ = 1.0f;
  float detect_[kDetectors][kTaps - 1 + kBlock] = {};
  // The peak on either side of each frame, for the frames kPeakInterpolatorDelay behind the
  // block (the interpolated points lie that far back).
  float between_[kBlock + 1] = {};
  float need_[kBlock] = {};
  // Sliding least need over the look-ahead: frame numbers and needs, increasing needs.
  uint64_t queue_frame_[kRing] = {};
  float queue_need_[kRing] = {};
  uint32_t queue_head_ = 0, queue_size_ = 0;
  uint64_t frame_ = 0;
  float held_ = 1.0f;  // the least need after its recovery
  float average_[kRing] = {};
  double average_sum_ = 0.0;
  float recovery_ = 0.0f;
  // The signal waiting for its gain: per channel, the delay then the block.
  float delay_[kMaxChannels][kPeakLimiterDelay + kBlock] = {};
  float gain_[kBlock] = {};
  float last_block_gain_ = 1.0f;
  uint64_t blocks_limited_ = 0;
};

}  // namespace title
