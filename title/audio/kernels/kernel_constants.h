// The values the DSP kernels share: the image constants (k... and C_...) and the library's
// per-type variables (v_..._N). Frequencies are in Hz and times in seconds at the engine's
// 48 kHz; a block is 256 samples per channel.
#pragma once

#include <cstdint>
#include <numbers>

namespace title::kernels {

// Samples per channel run of a block, and the rate every kernel assumes.
inline constexpr uint32_t kBlockSamples = 256;
inline constexpr float kSampleRate = 48000.0f;
// Per-channel histories hold six entries; kernels never run more channels than that.
inline constexpr uint16_t kMaxKernelChannels = 6;

// Shared image constants (plain 0, 1 and a half are written as literals).
// Lower wrap bound and the first-computation copy: no owner ever asks for -1.
inline constexpr float kLowerBound = -1.0f;
// Remembered inputs and clamps that mean "none": large but finite, since it is also returned.
inline constexpr float kUnset = 1e30f;
inline constexpr float kPeriod = 2.0f;
inline constexpr float kStartAngle = -2.0f;
// Angles count half turns: kPeriod x kHalfTurn is a full turn.
inline constexpr float kHalfTurn = static_cast<float>(std::numbers::pi);
inline constexpr float kAngleFactor = kHalfTurn;

// The cookbook's 1, 2 and -2 of the second-order formulas (double precision).
inline constexpr double C_d1 = 1.0;
inline constexpr double C_d2 = 2.0;
inline constexpr double C_d3 = -2.0;
// The factor three of the transform's second twiddle angle and the resonant glide's exponent.
inline constexpr float C_ge = 3.0f;
inline constexpr float C_r2 = 1.41421356237309504880f;
// Quality factor = 2 ^ (parameter x C_qe): a parameter of 1 doubles Q.
inline constexpr float C_qe = 1.0f;
// Angle of the biquads: frequency x v_angle x C_w1 = 2 pi f / rate.
inline constexpr float C_w1 = static_cast<float>(2.0 * std::numbers::pi);
// Default centre of the peaking and shelving filters.
inline constexpr float C_f0 = 1000.0f;
// Fraction of a gliding cutoff's own value by which it may move in one pass.
inline constexpr float C_glide = 1.0f;
// Detector time of the compressor's constructor, its shortest release, and the pitch tracker's
// rates of return toward its rest pitch (one value, as the owners share it).
inline constexpr float C_tau = 0.05f;
// The compressor's initial (and shortest) attack time.
inline constexpr float C_attack = 0.005f;
// Ceiling c of the soft clipper's curve.
inline constexpr float C_ceil = 1.0f;
// Modulated delay: default rate in Hz, seconds per run (the phase step of one Hz), and the delay
// swing in samples of a full-depth sine.
inline constexpr float C_rate = 0.5f;
inline constexpr float C_phase = 256.0f / 48000.0f;
inline constexpr float C_depth = 32.0f;
// Pitch analysis: the window's length divisor and its raised-cosine coefficients (Hann).
inline constexpr float C_len = 256.0f;
inline constexpr double C_wb = 0.5;
inline constexpr double C_ws = 0.5;
// Resampler start phase (double) and its index step threshold.
inline constexpr double C_ph0 = 0.0;
inline constexpr double C_d1_11 = 1.0;

// Library variables. Each "stands for 1/256" value is that, so a glide ends on its target.
inline constexpr float v_ramp_0 = 1.0f / 256.0f;
inline constexpr float v_ramp_17 = 1.0f / 256.0f;
inline constexpr float v_glide_12 = 1.0f / 256.0f;
inline constexpr float v_bin_14 = 1.0f / 256.0f;
inline constexpr float v_step_11 = 256.0f;
inline constexpr float v_rate_14 = 48000.0f;
inline constexpr float v_rate_17 = 48000.0f;
// Compressor: detector time in seconds, and the samples whose time a gain step spans.
inline constexpr float v_time_17 = 0.01f;
inline constexpr float v_step_17 = 256.0f;
// Angle variables: cutoff x v_angle x (kAngleFactor or C_w1) gives the filter's angle.
inline constexpr float v_angle_3 = 1.0f / 48000.0f;   // x pi: the one-pole's pi f / rate
inline constexpr float v_angle_5 = 1.0f / 48000.0f;
inline constexpr float v_angle_4 = 2.0f / 48000.0f;   // x pi: 2 pi f / rate
inline constexpr float v_angle_7 = 1.0f / 48000.0f;   // x C_w1: 2 pi f / rate
inline constexpr float v_angle_9 = 1.0f / 48000.0f;
inline constexpr float v_angle_10 = 1.0f / 48000.0f;
// Constructed cutoffs are v_cut x 0.5: low-passes open at 12 kHz, the high-pass at 20 Hz.
inline constexpr float v_cut_3 = 24000.0f;
inline constexpr float v_cut_4 = 24000.0f;
inline constexpr float v_cut_5 = 40.0f;
// Gliding cutoffs move by at most this fraction of themselves per pass (times C_glide).
inline constexpr float v_glide_3 = 0.125f;
inline constexpr float v_glide_4 = 0.125f;

// Pitch tracker defaults (one constant per field).
inline constexpr float C_level_smoothing_14 = 0.8f;
inline constexpr float C_pitch_smoothing_14 = 0.8f;
inline constexpr float C_level_floor_14 = 0.001f;
inline constexpr float C_pitch_rest_14 = 0.0f;
inline constexpr float C_blend_smoothing_14 = 0.8f;
inline constexpr float C_low_level_threshold_14 = 0.002f;
inline constexpr float C_high_pitch_threshold_14 = 4.0f;
inline constexpr float C_activity_scale_14 = 1.0f;
inline constexpr float C_gate_threshold_14 = 0.0005f;
inline constexpr float C_reference_frequency_14 = 440.0f;
inline constexpr float C_level_gain_14 = 1.0f;
inline constexpr float C_spare_14 = 0.0f;

// Pinned relations: the clipper's curve meets its ceiling only for c >= 1 with knees in [0, 1];
// a glide of a whole cutoff or more per pass overshoots; zero times divide.
static_assert(C_ceil >= 1.0f);
static_assert(v_glide_3 * C_glide < 1.0f && v_glide_4 * C_glide < 1.0f);
static_assert(C_tau > 0.0f && C_attack > 0.0f && v_time_17 > 0.0f);
static_assert(kPeriod * kHalfTurn > 6.28f && kPeriod * kHalfTurn < 6.29f);

}  // namespace title::kernels
