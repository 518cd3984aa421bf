#include "audio/engine/peak_limiter.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "audio/base/audio_memory.h"

namespace title {

namespace {

constexpr uint32_t kLook = kPeakLookAheadFrames;
constexpr uint32_t kDelay = kPeakLimiterDelay;
// The recovery's time constant: slow enough that the bass under a crest is not reshaped cycle
// by cycle, quick enough that the sound after the crest is back at once to the ear.
constexpr double kRecoverySeconds = 0.08;
constexpr double kRate = 48000.0;
// A recovery this close to its target is there (a step of 0.002 dB): below about 1.2e-4 a step
// of the recovery rounds to nothing in float, and the gain would never be whole again.
constexpr float kSnap = 2.5e-4f;
// The stereo fold of the audio stack: centre and each rear into the front pair at -3 dB.
constexpr float kFold = 0.70710678f;

}  // namespace

PeakLimiter::PeakLimiter() {
  static_assert(kRing >= kLook && (kRing & (kRing - 1)) == 0);
  // A windowed sinc of kTaps x kPhases points centred on kTaps / 2 frames back: phase p reads
  // the waveform p / kPhases of a frame after the sample kPeakInterpolatorDelay frames back;
  // each phase sums to one.
  static_assert(kTaps / 2 == kPeakInterpolatorDelay);
  phase_gain_ = 0.0f;
  for (uint32_t p = 1; p < kPhases; ++p) {
    double h[kTaps];
    double total = 0.0;
    for (uint32_t k = 0; k < kTaps; ++k) {
      const double n = static_cast<double>(k * kPhases + p);
      const double t = (n - (kTaps * kPhases) / 2.0) / kPhases;
      const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (n + 0.5) /
                                                 static_cast<double>(kTaps * kPhases));
      h[k] = sinc * window;
      total += h[k];
    }
    double magnitude = 0.0;
    for (uint32_t k = 0; k < kTaps; ++k) {
      phase_[p][k] = static_cast<float>(h[k] / total);
      magnitude += std::fabs(h[k] / total);
    }
    phase_gain_ = std::max(phase_gain_, static_cast<float>(magnitude));
  }
  // Needs relies on it: an interpolated point is never taken for less than the loudest sample.
  assert(phase_gain_ >= 1.0f);
  recovery_ = static_cast<float>(1.0 - std::exp(-1.0 / (kRecoverySeconds * kRate)));
  reset();
}

void PeakLimiter::reset() {
  std::memset(detect_, 0, sizeof detect_);
  std::memset(delay_, 0, sizeof delay_);
  between_[kBlock] = 0.0f;
  queue_head_ = queue_size_ = 0;
  frame_ = 0;
  held_ = 1.0f;
  std::fill(std::begin(average_), std::end(average_), 1.0f);
  average_sum_ = static_cast<double>(kLook);
  last_block_gain_ = 1.0f;
  blocks_limited_ = 0;
}

uint32_t PeakLimiter::Detect(const float* planar, uint32_t channels) {
  constexpr uint32_t kKeep = kTaps - 1;
  const uint32_t detectors = fold_ && channels == kMaxChannels ? 2 : channels;
  for (uint32_t k = 0; k < detectors; ++k) {
    std::memmove(detect_[k], detect_[k] + kBlock, kKeep * sizeof(float));
  }
  if (detectors == 2 && channels == kMaxChannels) {
    const float* fl = planar;
    const float* fr = planar + kBlock;
    const float* c = planar + 2 * kBlock;
    const float* rl = planar + 4 * kBlock;
    const float* rr = planar + 5 * kBlock;
    for (uint32_t i = 0; i < kBlock; ++i) {
      detect_[0][kKeep + i] = fl[i] + kFold * (c[i] + rl[i]);
      detect_[1][kKeep + i] = fr[i] + kFold * (c[i] + rr[i]);
    }
  } else {
    for (uint32_t k = 0; k < detectors; ++k) {
      std::memcpy(detect_[k] + kKeep, planar + k * kBlock, kBlock * sizeof(float));
    }
  }
  return detectors;
}

bool PeakLimiter::Needs(uint32_t detectors) {
  constexpr uint32_t kKeep = kTaps - 1;
  // The loudest magnitude, NaNs passed over. Without a NaN it is the largest magnitude's bits
  // (four samples an instruction); with one, the samples are walked.
  uint32_t loudest_bits = 0;
  for (uint32_t k = 0; k < detectors; ++k) {
    loudest_bits = std::max(loudest_bits, audio_peak_bits(detect_[k], kKeep + kBlock));
  }
  float loudest = std::bit_cast<float>(loudest_bits);
  if (loudest_bits > kAudioInfinityBits) {
    loudest = 0.0f;
    for (uint32_t k = 0; k < detectors; ++k) {
      for (uint32_t i = 0; i < kKeep + kBlock; ++i) {
        loudest = std::max(loudest, std::fabs(detect_[k][i]));
      }
    }
  }
  // between_[i + 1]: the loudest interpolated point just before frame i of the block (lying
  // between the frames kPeakInterpolatorDelay and one less behind it); between_[0] is the
  // block before's last.
  between_[0] = between_[kBlock];
  const bool far_under = loudest * phase_gain_ < kPeakCeiling;
  if (far_under) {
    std::fill(between_ + 1, between_ + kBlock + 1, 0.0f);
  } else {
    for (uint32_t i = 0; i < kBlock; ++i) {
      float top = 0.0f;
      for (uint32_t k = 0; k < detectors; ++k) {
        const float* x = detect_[k] + kKeep + i;  // x[-t]: t frames back
        for (uint32_t p = 1; p < kPhases; ++p) {
          float y = 0.0f;
          for (uint32_t t = 0; t < kTaps; ++t) y += phase_[p][t] * x[-static_cast<int32_t>(t)];
          top = std::max(top, std::fabs(y));
        }
      }
      between_[i + 1] = top;
    }
  }
  // The frame kPeakInterpolatorDelay back from each of the block's: its own peak and the
  // interpolated ones on either side of it.
  bool quiet = true;
  // Far under the ceiling, every peak from the second frame on is at most the loudest sample
  // (phase_gain_ is at least 1), so under the ceiling: only the first frame, which also sees the
  // block before's last interpolated peak, can need anything.
  const uint32_t searched = far_under ? 1 : kBlock;
  if (far_under) std::fill(need_ + 1, need_ + kBlock, 1.0f);
  for (uint32_t i = 0; i < searched; ++i) {
    float peak = std::max(between_[i], between_[i + 1]);
    for (uint32_t k = 0; k < detectors; ++k) {
      peak = std::max(peak, std::fabs(detect_[k][kKeep + i - kPeakInterpolatorDelay]));
    }
    need_[i] = peak > kPeakCeiling ? kPeakCeiling / peak : 1.0f;
    quiet = quiet && peak <= kPeakCeiling;
  }
  return quiet;
}

float PeakLimiter::Step(float need) {
  // The least need over the look-ahead (a queue of increasing needs, oldest first).
  const uint64_t frame = frame_++;
  while (queue_size_ > 0 &&
         queue_need_[(queue_head_ + queue_size_ - 1) & (kRing - 1)] >= need) {
    --queue_size_;
  }
  const uint32_t tail = (queue_head_ + queue_size_) & (kRing - 1);
  queue_frame_[tail] = frame;
  queue_need_[tail] = need;
  ++queue_size_;
  while (queue_frame_[queue_head_] + kLook <= frame) {
    queue_head_ = (queue_head_ + 1) & (kRing - 1);
    --queue_size_;
  }
  const float least = queue_need_[queue_head_];
  // Down at once, back up smoothly.
  if (least < held_ || least - held_ < kSnap) {
    held_ = least;
  } else {
    held_ += (least - held_) * recovery_;
  }
  // The average over the look-ahead: a ramp down to each crest, never above what it needs.
  const uint32_t slot = static_cast<uint32_t>(frame % kLook);
  average_sum_ += static_cast<double>(held_) - static_cast<double>(average_[slot]);
  average_[slot] = held_;
  return std::min(1.0f, static_cast<float>(average_sum_ / kLook));
}

bool PeakLimiter::AtRest() {
  if (held_ != 1.0f || queue_need_[queue_head_] != 1.0f) return false;
  // Summed afresh, so no rounding of the running sum keeps the gain a hair under whole.
  double sum = 0.0;
  for (uint32_t k = 0; k < kLook; ++k) sum += average_[k];
  average_sum_ = sum;
  return sum == static_cast<double>(kLook);
}

void PeakLimiter::process(float* planar, uint32_t channels) {
  if (channels == 0 || channels > kMaxChannels) return;
  const uint32_t detectors = Detect(planar, channels);
  const bool quiet = Needs(detectors);
  float least = 1.0f;
  if (quiet && AtRest()) {
    // What the steps would do with needs of 1 at full gain: the queue keeps the newest frame.
    frame_ += kBlock;
    queue_head_ = 0;
    queue_size_ = 1;
    queue_frame_[0] = frame_ - 1;
    queue_need_[0] = 1.0f;
    for (uint32_t c = 0; c < channels; ++c) {
      float* line = delay_[c];
      float* out = planar + c * kBlock;
      std::memcpy(line + kDelay, out, kBlock * sizeof(float));
      std::memcpy(out, line, kBlock * sizeof(float));
      std::memmove(line, line + kBlock, kDelay * sizeof(float));
    }
  } else {
    for (uint32_t i = 0; i < kBlock; ++i) {
      gain_[i] = Step(need_[i]);
      least = std::min(least, gain_[i]);
    }
    for (uint32_t c = 0; c < channels; ++c) {
      float* line = delay_[c];
      float* out = planar + c * kBlock;
      std::memcpy(line + kDelay, out, kBlock * sizeof(float));
      for (uint32_t i = 0; i < kBlock; ++i) out[i] = line[i] * gain_[i];
      std::memmove(line, line + kBlock, kDelay * sizeof(float));
    }
  }
  last_block_gain_ = least;
  if (least < 1.0f) ++blocks_limited_;
}

}  // namespace title
