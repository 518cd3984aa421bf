// The engine's effect objects on the platform's voices: `EngineOutputEffect`, the processing
// object through which the output's frames enter the platform (the final mix, once per pass),
// `OutputLimiterEffect`, the peak limiter on the submix that sums the final mix and the reverb's
// return before the device, and `SurroundUpmixEffect`, which gives the level submix's 5.1 stream
// rear channels from its front pair and rides their gain after the front level.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/engine/output_fade.h"
#include "audio/engine/peak_limiter.h"
#include "runtime/audio/voices.h"

namespace title {

class AudioOutput;

inline constexpr int32_t kEffectFail = static_cast<int32_t>(0x80004005u);

class EngineOutputEffect final : public zev::audio::VoiceEffect {
 public:
  // Levels kept per channel: the newest kLevelPasses passes.
  static constexpr uint32_t kLevelChannels = 8;
  static constexpr uint32_t kLevelPasses = 16;

  EngineOutputEffect() = default;
  // The output and mix selector this effect folds each pass (kFinalMixMainSets or an extra set);
  // null detaches it (the pass then leaves the buffer silent).
  void attach(AudioOutput* output, uint32_t selector);

  uint32_t effect_add_ref() override { return ++ref_count_; }
  uint32_t effect_release() override { return --ref_count_; }
  void effect_process(zev::audio::Voice* voice) override;
  // 0..3 store p2, p3, p4, p1 (finite floats), 4 stores p0 (a word; the output's voice word);
  // anything else fails and changes nothing.
  int32_t effect_set_parameter(uint32_t index, const void* value) override;
  // 0..4 select p2, p3, p4, p1, p0 as {value, 0}; any other index writes {c0, 0} and fails.
  int32_t effect_get_parameter(uint32_t index, void* value) override;

  struct Levels {
    uint32_t frame = 0;
    uint32_t level = 0;
    float means[kLevelChannels] = {};
    float peaks_b[kLevelChannels] = {};
    float peaks_c[kLevelChannels] = {};
  };
  // Index 0 fills levels for the channels seen (at most 8) and gives 0; others fail.
  int32_t output_effect_get_levels(uint32_t index, Levels* levels);
  uint32_t ref_count() const { return ref_count_; }

 private:
  std::atomic<AudioOutput*> output_{nullptr};
  std::atomic<uint32_t> selector_{0};
  std::atomic<uint32_t> ref_count_{1};
  uint32_t parameters_[5] = {};  // p0 (a word), p1..p4 (float bits)
  uint32_t channel_count_ = 0;
  uint32_t frame_word_ = 0;
  uint32_t level_word_ = 0;
  uint32_t pass_slot_ = 0;
  OutputFade fade_;  // the quit's fade, after the final mix
  // Per pass and channel: mean magnitude (A), peak magnitude (B), peak sample (C).
  float a_[kLevelPasses][kLevelChannels] = {};
  float b_[kLevelPasses][kLevelChannels] = {};
  float c_[kLevelPasses][kLevelChannels] = {};
};

// The peak limiter (peak_limiter.h) on a six-channel submix; it takes no parameters.
class OutputLimiterEffect final : public zev::audio::VoiceEffect {
 public:
  // stereo_fold: the device plays the stack's stereo fold (see PeakLimiter::set_stereo_fold).
  explicit OutputLimiterEffect(bool stereo_fold = true) { limiter_.set_stereo_fold(stereo_fold); }
  void set_stereo_fold(bool fold) { limiter_.set_stereo_fold(fold); }

  uint32_t effect_add_ref() override { return ++ref_count_; }
  uint32_t effect_release() override { return --ref_count_; }
  void effect_process(zev::audio::Voice* voice) override;
  int32_t effect_set_parameter(uint32_t, const void*) override { return kEffectFail; }
  int32_t effect_get_parameter(uint32_t, void*) override { return kEffectFail; }

  // Passes whose gain the limiter lowered, read on any thread.
  uint64_t passes_limited() const { return passes_limited_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> ref_count_{1};
  std::atomic<uint64_t> passes_limited_{0};
  PeakLimiter limiter_;
};

// `start` plus the squares of a 256-sample block of each of two channels, first then second, one
// fused multiply-add (a single rounding) a sample: the upmix's energy of a pair. The same float
// wherever it runs; an instruction where the processor has one.
float upmix_sum_squares(const float* first, const float* second, float start);

class SurroundUpmixEffect final : public zev::audio::VoiceEffect {
 public:
  static constexpr uint32_t kEnergySlots = 64;
  // Constants of the effect, chosen so the rear level follows the front level smoothly.
  static constexpr float kLevelScale = 1.0f / (kEnergySlots * 256.0f);
  static constexpr float kRatioOffset = 0.0f;
  static constexpr float kRatioWeight = 1.0f;
  static constexpr float kGainScale = 1.0f;
  static constexpr float kRampRate = 1.0f / 256.0f;
  static constexpr float kFrontGainDefault = 1.0f;
  static constexpr float kSmoothingMin = 0.0f;
  static constexpr float kSmoothingMax = 1.0f;
  static constexpr float kSmoothingDefault = 0.1f;

  explicit SurroundUpmixEffect(uint32_t owner = 0);

  uint32_t effect_add_ref() override { return ++ref_count_; }
  uint32_t effect_release() override { return --ref_count_; }
  void effect_process(zev::audio::Voice* voice) override;
  // Indices 0..3 floats in their ranges (a NaN is refused), 4 a word below 3; 0 or kEffectFail.
  int32_t effect_set_parameter(uint32_t index, const void* value) override;
  int32_t effect_get_parameter(uint32_t index, void* value) override;

  uint32_t mode() const { return mode_; }
  uint32_t ring_index() const { return ring_index_; }
  float rear_gain() const { return rear_gain_; }

  // One pass over a planar 6 x 256 buffer (the process operation's body).
  void upmix_effect_process(float* buffer);

 private:
  uint32_t owner_;
  std::atomic<uint32_t> ref_count_{1};
  uint32_t mode_ = 0;
  float front_gain_ = kFrontGainDefault;
  float rear_weight_ = kRatioWeight;
  float smoothing_ = kSmoothingDefault;
  float mix_ = 1.0f;
  uint32_t ring_index_ = 0;
  float front_energy_[kEnergySlots] = {};
  float rear_energy_[kEnergySlots] = {};
  float front_level_ = 0.0f;
  float rear_level_ = 0.0f;
  float rear_gain_ = 0.0f;
};

}  // namespace title
