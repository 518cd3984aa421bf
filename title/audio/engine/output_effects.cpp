#include "audio/engine/output_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/base/audio_memory.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/final_mix.h"

namespace title {

namespace {
constexpr uint32_t kN = 256;

// `start` plus the squares of a block of each channel, one fused step (a single rounding) a
// sample, in order. Inlined where it is called, so each caller builds it for its own processor.
[[gnu::always_inline]] inline float SumSquaresSteps(const float* first, const float* second,
                                                    float start) {
  for (const float* ch : {first, second}) {
    for (uint32_t i = 0; i < kN; ++i) start = std::fma(ch[i], ch[i], start);
  }
  return start;
}

#if defined(__x86_64__)
// The same steps as one instruction each: built for the baseline processor, the compiler makes
// every std::fma a library call, a thousand a pass on the device thread.
__attribute__((target("fma"))) float SumSquaresFmaInstruction(const float* first,
                                                               const float* second, float start) {
  return SumSquaresSteps(first, second, start);
}
#endif

}  // namespace

float upmix_sum_squares(const float* first, const float* second, float start) {
#if defined(__x86_64__)
  static const bool fma_instruction = __builtin_cpu_supports("fma");
  if (fma_instruction) return SumSquaresFmaInstruction(first, second, start);
#endif
  return SumSquaresSteps(first, second, start);
}

void EngineOutputEffect::attach(AudioOutput* output, uint32_t selector) {
  zev::audio::xaudio_lock(zev::audio::kLockTake);  // never in the middle of a pass
  selector_ = selector;
  output_ = output;
  zev::audio::xaudio_lock(zev::audio::kLockRelease);
}

void EngineOutputEffect::effect_process(zev::audio::Voice* voice) {
  zev::audio::VoiceFormat format;
  if (zev::audio::xaudio_voice_get_format(voice, &format) != 0 || !format.buffer) return;
  const uint32_t silent_channels = audio_final_mix(output_.load(std::memory_order_acquire),
                                                   selector_.load(), format.buffer,
                                                   format.channel_count);
  if (fade_.apply(format.buffer, format.channel_count) && selector_.load() == kFinalMixMainSets) {
    audio_output_fade_done();
  }
  channel_count_ = format.channel_count;
  const uint32_t slot = pass_slot_++ % kLevelPasses;
  for (uint32_t c = 0; c < std::min(channel_count_, kLevelChannels); ++c) {
    float sum = 0.0f, peak = 0.0f, top = 0.0f;
    // A silent channel (most of them: a stereo sound leaves four of six) reads as three zeros,
    // which the sums below would give (each stays +0.0 whatever the zeros' signs); the fade
    // keeps it silent.
    if (silent_channels & (1u << c)) {
      a_[slot][c] = b_[slot][c] = c_[slot][c] = 0.0f;
      continue;
    }
    for (uint32_t i = 0; i < kN; ++i) {
      const float s = format.buffer[c * kN + i];
      sum += std::fabs(s);
      peak = std::max(peak, std::fabs(s));
      top = std::max(top, s);
    }
    a_[slot][c] = sum / kN;
    b_[slot][c] = peak;
    c_[slot][c] = top;
  }
  frame_word_++;
}

namespace {
// The parameter index to the slot of p0..p4 it names.
constexpr uint32_t kSlotOf[5] = {2, 3, 4, 1, 0};
}  // namespace

int32_t EngineOutputEffect::effect_set_parameter(uint32_t index, const void* value) {
  if (index >= 5 || !value) return kEffectFail;
  uint32_t word = 0;
  std::memcpy(&word, value, 4);
  if (index < 4) {
    float f = 0.0f;
    std::memcpy(&f, value, 4);
    if (!std::isfinite(f)) return kEffectFail;
  }
  zev::audio::xaudio_lock(zev::audio::kLockTake);
  parameters_[kSlotOf[index]] = word;
  if (index == 4) level_word_ = word;  // the word the level read-out reports
  zev::audio::xaudio_lock(zev::audio::kLockRelease);
  return 0;
}

int32_t EngineOutputEffect::effect_get_parameter(uint32_t index, void* value) {
  uint32_t result[2] = {0, 0};
  int32_t status = 0;
  zev::audio::xaudio_lock(zev::audio::kLockTake);
  if (index < 5) {
    result[0] = parameters_[kSlotOf[index]];
  } else {
    std::memcpy(&result[0], &kAudioBaseConstant, 4);
    status = kEffectFail;
  }
  zev::audio::xaudio_lock(zev::audio::kLockRelease);
  std::memcpy(value, result, sizeof result);
  return status;
}

int32_t EngineOutputEffect::output_effect_get_levels(uint32_t index, Levels* levels) {
  if (index != 0) return kEffectFail;
  zev::audio::xaudio_lock(zev::audio::kLockTake);
  levels->frame = frame_word_;
  levels->level = level_word_;
  // The read-out holds at most 8 channels, whatever the voice reported.
  const uint32_t channels = std::min(channel_count_, kLevelChannels);
  for (uint32_t c = 0; c < channels; ++c) {
    float sum = kAudioBaseConstant, peak_b = kAudioBaseConstant, peak_c = kAudioBaseConstant;
    for (uint32_t j = 0; j < kLevelPasses; ++j) {
      sum += a_[j][c];
      if (b_[j][c] >= peak_b) peak_b = b_[j][c];
      if (c_[j][c] >= peak_c) peak_c = c_[j][c];
    }
    levels->means[c] = sum / kLevelPasses;
    levels->peaks_b[c] = peak_b;
    levels->peaks_c[c] = peak_c;
  }
  zev::audio::xaudio_lock(zev::audio::kLockRelease);
  return 0;
}

void OutputLimiterEffect::effect_process(zev::audio::Voice* voice) {
  zev::audio::VoiceFormat format;
  if (zev::audio::xaudio_voice_get_format(voice, &format) != 0 || !format.buffer ||
      format.frames != PeakLimiter::kBlock) {
    return;
  }
  limiter_.process(format.buffer, format.channel_count);
  if (limiter_.last_block_gain() < 1.0f) passes_limited_.fetch_add(1, std::memory_order_relaxed);
}

SurroundUpmixEffect::SurroundUpmixEffect(uint32_t owner) : owner_(owner) {}

void SurroundUpmixEffect::effect_process(zev::audio::Voice* voice) {
  zev::audio::VoiceFormat format;
  if (zev::audio::xaudio_voice_get_format(voice, &format) != 0 || !format.buffer ||
      format.channel_count != 6) {
    return;
  }
  upmix_effect_process(format.buffer);
}

void SurroundUpmixEffect::upmix_effect_process(float* b) {
  float* fl = b;
  float* fr = b + kN;
  float* rl = b + 4 * kN;
  float* rr = b + 5 * kN;
  const bool front_silent = audio_peak_bits(fl, 2 * kN) == 0;  // fl and fr lie side by side
  for (uint32_t i = 0; i < kN; ++i) {
    fl[i] *= front_gain_;
    fr[i] *= front_gain_;
  }
  mode_ = 2;
  for (uint32_t i = 0; i < kN; ++i) {
    rl[i] = fl[i] - fr[i];
    rr[i] = fr[i] - fl[i];
  }
  const uint32_t k = ring_index_;
  // Silent fronts (a gain in [0, 1] keeps them silent) make silent rears, and every square of a
  // zero summed from +0.0 stays +0.0: both energies are the start, without the sums.
  const float front =
      front_silent ? kAudioBaseConstant : upmix_sum_squares(fl, fr, kAudioBaseConstant);
  const float rear =
      front_silent ? kAudioBaseConstant : upmix_sum_squares(rl, rr, kAudioBaseConstant);
  front_energy_[k] = front;
  rear_energy_[k] = rear;
  ring_index_ = (ring_index_ + 1) % kEnergySlots;
  float front_sum = kAudioBaseConstant, rear_sum = kAudioBaseConstant;
  for (uint32_t j = 0; j < kEnergySlots; ++j) {
    front_sum += front_energy_[j];
    rear_sum += rear_energy_[j];
  }
  front_level_ = std::sqrt(kLevelScale * front_sum);
  rear_level_ = std::sqrt(kLevelScale * rear_sum);
  if (rear_level_ == kAudioBaseConstant) return;
  const float u = 1.0f;
  const float p = rear_gain_;
  const float inverse = u / rear_level_;
  float d = front_level_ * inverse - kRatioOffset;
  if (d < u) d = u;
  const float w = (front_level_ * rear_weight_ * inverse) / d;
  const float m = u / (w * kRatioWeight + u);
  const float target = kGainScale * (u - m);
  const float smoothed = (u - smoothing_) * p + smoothing_ * target;
  const float start = mix_ * p + (u - mix_);
  const float step = kRampRate * (smoothed - p);
  for (uint32_t i = 0; i < kN; ++i) {
    const float g = start + static_cast<float>(i) * step;
    rl[i] *= g;
    rr[i] *= g;
  }
  rear_gain_ = target;
}

int32_t SurroundUpmixEffect::effect_set_parameter(uint32_t index, const void* value) {
  float f = 0.0f;
  uint32_t word = 0;
  std::memcpy(&f, value, 4);
  std::memcpy(&word, value, 4);
  // In range means within [low, high]; a NaN is not (the comparisons alone would let it pass).
  auto in = [f](float low, float high) { return f >= low && f <= high; };
  int32_t status = kEffectFail;
  zev::audio::xaudio_lock(zev::audio::kLockTake);
  switch (index) {
    case 0: if (in(0.0f, 1.0f)) { rear_weight_ = f; status = 0; } break;
    case 1: if (in(kSmoothingMin, kSmoothingMax)) { smoothing_ = f; status = 0; } break;
    case 2: if (in(0.0f, 1.0f)) { mix_ = f; status = 0; } break;
    case 3: if (in(0.0f, 1.0f)) { front_gain_ = f; status = 0; } break;
    case 4: if (word < 3) { mode_ = word; status = 0; } break;
    default: break;
  }
  zev::audio::xaudio_lock(zev::audio::kLockRelease);
  return status;
}

int32_t SurroundUpmixEffect::effect_get_parameter(uint32_t index, void* value) {
  int32_t status = 0;
  zev::audio::xaudio_lock(zev::audio::kLockTake);
  switch (index) {
    case 0: std::memcpy(value, &rear_weight_, 4); break;
    case 1: std::memcpy(value, &smoothing_, 4); break;
    case 2: std::memcpy(value, &mix_, 4); break;
    case 3: std::memcpy(value, &front_gain_, 4); break;
    case 4: std::memcpy(value, &mode_, 4); break;
    default: status = kEffectFail; break;
  }
  zev::audio::xaudio_lock(zev::audio::kLockRelease);
  return status;
}

}  // namespace title
