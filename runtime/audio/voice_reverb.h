// The reverb a platform voice carries once it is given environment values: early reflections
// tapped from a pre-delay line, then a late tail from an eight-line feedback delay network
// (orthogonal feedback, per-line decay gain and high-frequency damping) behind two series
// all-pass diffusers. It replaces the voice's pass with the wet signal: the voice is a reverb
// send. Every buffer is allocated by the constructor; Configure and Process never allocate.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/audio/voices.h"

namespace zev::audio {

// The accepted range of each environment value; values outside are clamped into it.
struct ReverbRange {
  float low;
  float high;
};
inline constexpr ReverbRange kRoomRange{-10000.0f, 0.0f};             // millibels
inline constexpr ReverbRange kRoomHfRange{-10000.0f, 0.0f};           // millibels
inline constexpr ReverbRange kRolloffRange{0.0f, 10.0f};
inline constexpr ReverbRange kDecayTimeRange{0.1f, 20.0f};            // seconds
inline constexpr ReverbRange kDecayHfRatioRange{0.1f, 2.0f};
inline constexpr ReverbRange kReflectionsRange{-10000.0f, 1000.0f};   // millibels
inline constexpr ReverbRange kReflectionsDelayRange{0.0f, 0.3f};      // seconds
inline constexpr ReverbRange kReverbRange{-10000.0f, 2000.0f};        // millibels
inline constexpr ReverbRange kReverbDelayRange{0.0f, 0.1f};           // seconds
inline constexpr ReverbRange kDiffusionRange{0.0f, 100.0f};           // percent
inline constexpr ReverbRange kDensityRange{0.0f, 100.0f};             // percent
inline constexpr ReverbRange kHfReferenceRange{20.0f, 20000.0f};      // hertz

inline constexpr uint32_t kReverbLines = 8;
inline constexpr uint32_t kReverbDiffusers = 2;
inline constexpr uint32_t kReflectionTaps = 6;

// Null when every value of the block is a number; otherwise the name of the first that is not.
const char* reverb_environment_fault(const ReverbEnvironment& environment);

// What the environment values become inside the effect (exposed for tests and the notes).
struct ReverbSettings {
  float reflections_gain = 0.0f;  // linear, the room level included
  float late_gain = 0.0f;         // linear, the room level included
  float input_lowpass = 0.0f;     // one-pole coefficient of the room's high-frequency cut
  uint32_t reflections_delay = 0;  // samples from the input to the first reflection
  uint32_t late_delay = 0;         // samples from the input to the late tail's input
  float diffuser_gain = 0.0f;      // all-pass coefficient
  std::array<uint32_t, kReverbLines> line_length{};
  std::array<float, kReverbLines> line_gain{};     // decay per pass through the line
  std::array<float, kReverbLines> line_lowpass{};  // one-pole coefficient of the line's damping
};
ReverbSettings reverb_settings(const ReverbEnvironment& environment);

class VoiceReverb {
 public:
  VoiceReverb();
  void Configure(const ReverbEnvironment& environment);
  // Replaces the first `channels` planar blocks of kPassFrames samples with the wet signal of
  // their sum: the first channel hears one output mix of the lines, the second another (a
  // decorrelated stereo pair), further channels alternate. A silent pass into a room whose every
  // line and delay holds only zeros is a pass at rest: zeros out, without the sweeps, the very
  // samples the sweeps would give.
  void Process(float* planar, uint32_t channels);
  // The passes served at rest so far (for tests and the notes).
  uint64_t passes_at_rest() const { return passes_at_rest_; }
  // Off: every pass runs the sweeps (the reference the rest is checked against).
  void set_rest_enabled(bool enabled) { rest_enabled_ = enabled; }

 private:
  // A ring whose length is a power of two; reads look back from the newest sample.
  struct Ring {
    std::vector<float> samples;
    uint32_t mask = 0;
    uint32_t head = 0;
    // The newest samples that are zeros, counted up to the whole ring.
    uint32_t zeros = 0;
    void Allocate(uint32_t capacity);
    void Push(float v) {
      head = (head + 1) & mask;
      samples[head] = v;
      zeros = v == 0.0f ? zeros + (zeros <= mask ? 1 : 0) : 0;
    }
    float Back(uint32_t delay) const { return samples[(head - delay) & mask]; }
    // Pushes count values, oldest first.
    void PushBlock(const float* values, uint32_t count);
    // Every sample a read can reach is a zero, whatever the delays.
    bool AllZeros() const { return zeros > mask; }
  };

  bool AtRest(const float* planar, uint32_t channels) const;

  ReverbSettings settings_;
  bool silent_ = true;
  bool rest_enabled_ = true;
  uint64_t passes_at_rest_ = 0;
  Ring predelay_;
  std::array<Ring, kReverbDiffusers> diffusers_;
  std::array<Ring, kReverbLines> lines_;
  std::array<float, kReverbLines> damp_state_{};
  float input_state_ = 0.0f;
  // The pass's scratch: the input side's results, then the lines' outputs and their feedback.
  std::array<float, kPassFrames> early_{};
  std::array<float, kPassFrames> late_in_{};
  std::array<std::array<float, kPassFrames>, kReverbLines> taps_{};
};

}  // namespace zev::audio
