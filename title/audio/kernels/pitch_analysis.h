// The measuring step of the pitch and level tracker: the RMS level of one 256-sample run and the
// frequency of its strongest component, refined below the bin width from the phase relation of
// two windowed real transforms (the window and its first difference).
#pragma once

#include <cstdint>

namespace title::kernels {

inline constexpr uint32_t kAnalysisSamples = 256;

// The window, its first difference and the transform's twiddles for 256 points. They depend on
// nothing but constants, so one set serves the whole process.
struct PitchAnalysisTables {
  float window[kAnalysisSamples];
  float window_diff[kAnalysisSamples];
  // [log2 of the stage size][j] = {cos a, sin a, cos 3a, sin 3a}, j = 2 .. stage size / 8 (32)
  float twiddle[9][kAnalysisSamples / 8 + 1][4];
};

// Fills tables from the trigonometric routines (what an uncached analysis pays every call).
void pitch_analysis_tables_build(PitchAnalysisTables* tables);
// The process's one set, built on first use (thread-safe).
const PitchAnalysisTables& pitch_analysis_tables();

// In-place forward real transform of n = 2^k values (n <= 256 when tables are given; with null
// tables the twiddles are computed). Result: Re X(0), ..., Re X(n/2), Im X(n/2 - 1), ..., Im X(1)
// of X(k) = sum x(t) exp(-2 pi i k t / n).
void real_fft_split_radix(float* x, uint32_t n, const PitchAnalysisTables* tables);

// Level (RMS) and strongest frequency (Hz, 0 when not a number) of the 256 samples at
// samples, which are not modified. Near DC the refined frequency can fall below zero; callers
// that need a non-negative one clamp it.
void pitch_level_analyse_with(const PitchAnalysisTables& tables, const float* samples, float rate,
                              float* frequency, float* level);
void pitch_level_analyse(const float* samples, float rate, float* frequency, float* level);

}  // namespace title::kernels
