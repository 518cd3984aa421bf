#include "runtime/audio/voice_reverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zev::audio {

namespace {

constexpr double kRate = kStackSampleRate;

// Line lengths at full density (samples, 24 to 60 ms, no two with a common factor that would
// line their echoes up). Density 0 shortens them to kSparseLineScale: fewer modes per hertz.
constexpr std::array<uint32_t, kReverbLines> kLineLengths = {1153, 1399, 1621, 1867,
                                                             2113, 2371, 2633, 2887};
constexpr double kSparseLineScale = 0.35;
constexpr uint32_t kLineCapacity = 4096;
// The pass reads each line's outputs for the whole pass before it writes the line: no line may
// be shorter than a pass.
static_assert(kLineLengths[0] * kSparseLineScale >= kPassFrames + 1);
// The two input diffusers (samples) and their all-pass coefficient at full diffusion.
constexpr std::array<uint32_t, kReverbDiffusers> kDiffuserLengths = {229, 337};
constexpr uint32_t kDiffuserCapacity = 512;
constexpr double kFullDiffusion = 0.7;
// The early reflections: sample offsets after the first reflection and their gains (sum of
// squares 1, alternate signs so they do not pile up into a click).
constexpr std::array<uint32_t, kReflectionTaps> kTapOffsets = {0, 149, 331, 563, 827, 1129};
constexpr std::array<float, kReflectionTaps> kTapGains = {0.5777f,  -0.4853f, 0.4102f,
                                                          -0.3466f, 0.2889f,  -0.2426f};
// Longest reflections delay + reverb delay + last tap, rounded up to a power of two.
constexpr uint32_t kPredelayCapacity = 32768;
static_assert(kPredelayCapacity > 0.3 * kRate + 0.1 * kRate + 1129);
// The tail's input and output scales (each line hears and gives 1 / sqrt 8 of the total).
constexpr float kLineScale = 0.35355339f;
// Each output channel sums the lines with its own signs: a decorrelated pair.
constexpr std::array<std::array<float, kReverbLines>, 2> kOutputSigns = {{
    {1, -1, 1, -1, 1, -1, 1, -1},
    {1, 1, -1, -1, 1, 1, -1, -1},
}};
constexpr std::array<float, kReverbLines> kInputSigns = {1, 1, -1, 1, -1, -1, 1, -1};
// Damping states below this are flushed to zero, so a dying tail never turns denormal.
constexpr float kDenormalFloor = 1e-20f;

double Clamp(double v, ReverbRange r) { return std::clamp(v, double(r.low), double(r.high)); }

// A level in millibels as a gain; the range's floor is silence.
double LevelGain(double millibels, ReverbRange r) {
  return millibels <= r.low ? 0.0 : std::pow(10.0, millibels / 2000.0);
}

// The coefficient a of y = (1 - a) x + a y' whose gain at `hz` is r (1 at 0 Hz).
double OnePoleFor(double r, double hz) {
  if (r >= 1.0) return 0.0;
  const double c = std::cos(2.0 * std::numbers::pi * hz / kRate);
  const double r2 = r * r;
  const double p = 1.0 - r2 * c;
  const double q = 1.0 - r2;
  return (p - std::sqrt(std::max(0.0, p * p - q * q))) / q;
}

uint32_t Samples(double seconds) { return static_cast<uint32_t>(std::lround(seconds * kRate)); }

}  // namespace

const char* reverb_environment_fault(const ReverbEnvironment& e) {
  const std::pair<float, const char*> floats[] = {
      {e.room_rolloff_factor, "room_rolloff_factor"}, {e.decay_time, "decay_time"},
      {e.decay_hf_ratio, "decay_hf_ratio"},           {e.reflections_delay, "reflections_delay"},
      {e.reverb_delay, "reverb_delay"},               {e.diffusion, "diffusion"},
      {e.density, "density"},                         {e.hf_reference, "hf_reference"}};
  for (const auto& [value, name] : floats) {
    if (std::isnan(value)) return name;
  }
  return nullptr;
}

ReverbSettings reverb_settings(const ReverbEnvironment& e) {
  ReverbSettings s;
  const double room = LevelGain(Clamp(e.room, kRoomRange), kRoomRange);
  s.reflections_gain = static_cast<float>(
      room * LevelGain(Clamp(e.reflections, kReflectionsRange), kReflectionsRange));
  s.late_gain = static_cast<float>(room * LevelGain(Clamp(e.reverb, kReverbRange), kReverbRange));
  const double hf = Clamp(e.hf_reference, kHfReferenceRange);
  const double room_hf = Clamp(e.room_hf, kRoomHfRange);
  // Even at its floor (-100 dB at the reference) the cut leaves the lows through.
  s.input_lowpass = static_cast<float>(OnePoleFor(std::pow(10.0, room_hf / 2000.0), hf));
  s.reflections_delay = Samples(Clamp(e.reflections_delay, kReflectionsDelayRange));
  s.late_delay = s.reflections_delay + Samples(Clamp(e.reverb_delay, kReverbDelayRange));
  s.diffuser_gain =
      static_cast<float>(kFullDiffusion * Clamp(e.diffusion, kDiffusionRange) / 100.0);
  const double density = Clamp(e.density, kDensityRange) / 100.0;
  const double scale = kSparseLineScale + (1.0 - kSparseLineScale) * density;
  const double decay = Clamp(e.decay_time, kDecayTimeRange);
  // A damped loop cannot make the highs outlast the lows: ratios above 1 decay evenly.
  const double ratio = std::min(1.0, Clamp(e.decay_hf_ratio, kDecayHfRatioRange));
  for (uint32_t j = 0; j < kReverbLines; ++j) {
    const uint32_t length = std::max<uint32_t>(
        1, static_cast<uint32_t>(std::lround(kLineLengths[j] * scale)));
    s.line_length[j] = length;
    // -60 dB after `decay` seconds, whatever the line's length.
    const double per_second = -3.0 / decay;
    s.line_gain[j] = static_cast<float>(std::pow(10.0, per_second * length / kRate));
    const double hf_extra = std::pow(10.0, per_second * (1.0 / ratio - 1.0) * length / kRate);
    s.line_lowpass[j] = static_cast<float>(OnePoleFor(hf_extra, hf));
  }
  return s;
}

void VoiceReverb::Ring::Allocate(uint32_t capacity) {
  samples.assign(capacity, 0.0f);
  mask = capacity - 1;
  head = 0;
  zeros = capacity;
}

VoiceReverb::VoiceReverb() {
  predelay_.Allocate(kPredelayCapacity);
  for (Ring& d : diffusers_) d.Allocate(kDiffuserCapacity);
  for (Ring& l : lines_) l.Allocate(kLineCapacity);
}

void VoiceReverb::Configure(const ReverbEnvironment& environment) {
  settings_ = reverb_settings(environment);
  silent_ = settings_.reflections_gain == 0.0f && settings_.late_gain == 0.0f;
}

void VoiceReverb::Ring::PushBlock(const float* values, uint32_t count) {
  const uint32_t first = (head + 1) & mask;
  const uint32_t run = std::min(count, mask + 1 - first);
  std::copy_n(values, run, samples.data() + first);
  std::copy_n(values + run, count - run, samples.data());
  head = (head + count) & mask;
  uint32_t trailing = 0;
  while (trailing < count && values[count - 1 - trailing] == 0.0f) ++trailing;
  zeros = trailing == count ? std::min(zeros + count, mask + 1) : trailing;
}

// Zeros into a room of zeros: every sweep would read zeros, write zeros and give zeros (the sums
// start at +0, so +0), and the damping and input states would be +0 again. Only the rings' heads
// would move, over zeros, which no later read can tell. The rings are checked whole, so a change
// of the delays meanwhile cannot reach a sample the check did not cover.
bool VoiceReverb::AtRest(const float* planar, uint32_t channels) const {
  if (!rest_enabled_ || input_state_ != 0.0f || !predelay_.AllZeros()) return false;
  for (const Ring& d : diffusers_) {
    if (!d.AllZeros()) return false;
  }
  for (uint32_t j = 0; j < kReverbLines; ++j) {
    if (damp_state_[j] != 0.0f || !lines_[j].AllZeros()) return false;
  }
  for (size_t i = 0; i < size_t{channels} * kPassFrames; ++i) {
    if (planar[i] != 0.0f) return false;
  }
  return true;
}

// A pass in four sweeps, each over the whole pass: the input side (pre-delay, reflections,
// diffusers), the lines' outputs with their damping, the output mix, and the lines' feedback.
// Every line is longer than a pass, so no line reads a sample written in the same pass, and each
// sample sees the same operations in the same order as one computed alone.
void VoiceReverb::Process(float* planar, uint32_t channels) {
  if (silent_) {
    std::fill(planar, planar + size_t{channels} * kPassFrames, 0.0f);
    return;
  }
  if (AtRest(planar, channels)) {
    // The input is all zeros already; only the signs of zeros could differ.
    std::fill(planar, planar + size_t{channels} * kPassFrames, 0.0f);
    input_state_ = 0.0f;
    damp_state_.fill(0.0f);
    ++passes_at_rest_;
    return;
  }
  const ReverbSettings& s = settings_;
  for (uint32_t i = 0; i < kPassFrames; ++i) {
    float x = 0.0f;
    for (uint32_t c = 0; c < channels; ++c) x += planar[c * kPassFrames + i];
    input_state_ = (1.0f - s.input_lowpass) * x + s.input_lowpass * input_state_;
    predelay_.Push(input_state_);

    float early = 0.0f;
    for (uint32_t t = 0; t < kReflectionTaps; ++t) {
      early += kTapGains[t] * predelay_.Back(s.reflections_delay + kTapOffsets[t]);
    }
    float late_in = predelay_.Back(s.late_delay);
    for (uint32_t d = 0; d < kReverbDiffusers; ++d) {
      const float delayed = diffusers_[d].Back(kDiffuserLengths[d] - 1);
      const float w = late_in + s.diffuser_gain * delayed;
      diffusers_[d].Push(w);
      late_in = delayed - s.diffuser_gain * w;
    }
    early_[i] = early;
    late_in_[i] = late_in;
  }

  // The lines side by side: each one's damping is a chain from sample to sample, and eight
  // independent chains keep the processor busy where one would wait on itself.
  std::array<uint32_t, kReverbLines> from;
  std::array<const float*, kReverbLines> line_samples;
  std::array<float, kReverbLines> state = damp_state_;
  for (uint32_t j = 0; j < kReverbLines; ++j) {
    from[j] = lines_[j].head - (s.line_length[j] - 1);
    line_samples[j] = lines_[j].samples.data();
  }
  const uint32_t mask = lines_[0].mask;
  for (uint32_t i = 0; i < kPassFrames; ++i) {
    for (uint32_t j = 0; j < kReverbLines; ++j) {
      const float out = line_samples[j][(from[j] + i) & mask] * s.line_gain[j];
      float v = (1.0f - s.line_lowpass[j]) * out + s.line_lowpass[j] * state[j];
      if (std::fabs(v) < kDenormalFloor) v = 0.0f;
      state[j] = v;
      taps_[j][i] = v;
    }
  }
  damp_state_ = state;

  // Sums sign by sign over the whole pass: the same order for each sample as one at a time.
  const float reflections_gain = s.reflections_gain;
  const float late_gain = s.late_gain;
  std::array<float, kPassFrames> tail;
  for (uint32_t c = 0; c < channels; ++c) {
    const auto& signs = kOutputSigns[c % 2];
    tail.fill(0.0f);
    for (uint32_t j = 0; j < kReverbLines; ++j) {
      const float sign = signs[j];
      const float* line = taps_[j].data();
      for (uint32_t i = 0; i < kPassFrames; ++i) tail[i] += sign * line[i];
    }
    float* out = planar + c * kPassFrames;
    const float* early = early_.data();
    for (uint32_t i = 0; i < kPassFrames; ++i) {
      out[i] = reflections_gain * early[i] + late_gain * kLineScale * tail[i];
    }
  }

  // The feedback: the lines' outputs mixed (the Hadamard transform, butterfly by butterfly over
  // the whole pass) and the diffused input added.
  for (uint32_t h = 1; h < kReverbLines; h *= 2) {
    for (uint32_t k = 0; k < kReverbLines; k += 2 * h) {
      for (uint32_t j = k; j < k + h; ++j) {
        float* x = taps_[j].data();
        float* y = taps_[j + h].data();
        for (uint32_t i = 0; i < kPassFrames; ++i) {
          const float a = x[i];
          const float b = y[i];
          x[i] = a + b;
          y[i] = a - b;
        }
      }
    }
  }
  for (uint32_t j = 0; j < kReverbLines; ++j) {
    float* v = taps_[j].data();
    const float* late_in = late_in_.data();
    const float in = kInputSigns[j] * kLineScale;
    for (uint32_t i = 0; i < kPassFrames; ++i) v[i] = v[i] * kLineScale + in * late_in[i];
    lines_[j].PushBlock(v, kPassFrames);
  }
}

}  // namespace zev::audio
