/*
 * Estimates the dominant frequency and the level of one run of samples. The samples are multiplied
 * by a window and by that window's first difference, and both copies go through a split-radix real
 * transform. The strongest bin of the first gives a coarse frequency, and the ratio of the two
 * spectra at that bin refines it. Window and twiddle tables are built once and shared by later
 * calls.
 */
#include "audio/kernels/pitch_analysis.h"

#include <cmath>
#include <cstring>

#include "audio/kernels/kernel_constants.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

namespace {

// Unlike kernel_cos and kernel_sin, these two leave g_kernel_math_calls alone, so analysis does
// not show up as coefficient work.
float cosf_wrapper(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float sinf_wrapper(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

// The stage's twiddle angle steps: a = e for j = 2, else (j - 1) e, as the transform forms them.
void stage_twiddles(uint32_t m2, uint32_t j, float out[4]) {
  const float e = kPeriod * kHalfTurn / static_cast<float>(m2);
  const float a = j == 2 ? e : static_cast<float>(j - 1) * e;
  const float a3 = C_ge * a;
  out[0] = cosf_wrapper(a);
  out[1] = sinf_wrapper(a);
  out[2] = cosf_wrapper(a3);
  out[3] = sinf_wrapper(a3);
}

// Smallest k with 2^k >= n: 4 gives 2 and 256 gives 8. It picks the twiddle row of a stage.
uint32_t log2_of(uint32_t n) {
  uint32_t k = 0;
  while ((1u << k) < n) ++k;
  return k;
}

}  // namespace

void pitch_analysis_tables_build(PitchAnalysisTables* t) {
  for (uint32_t i = 0; i < kAnalysisSamples; ++i) {
    const float theta = kPeriod * kHalfTurn * static_cast<float>(i) / C_len;
    t->window[i] =
        static_cast<float>(C_d1 - (C_wb + C_ws * static_cast<double>(cosf_wrapper(theta)))) * 1.0f;
    // Entry i - 1 can be filled only once window value i is known; the last entry has no successor
    // and is set to 0 below.
    if (i >= 1) t->window_diff[i - 1] = t->window[i - 1] - t->window[i];
  }
  t->window_diff[kAnalysisSamples - 1] = 0.0f;
  std::memset(t->twiddle, 0, sizeof t->twiddle);
  // Rows go by log2 of the stage length and columns by j. Stages 4 and 8 have no j from 2 to m2 /
  // 8, so their rows stay zero and are never read.
  for (uint32_t m2 = 4; m2 <= kAnalysisSamples; m2 *= 2) {
    for (uint32_t j = 2; j <= m2 / 8; ++j) stage_twiddles(m2, j, t->twiddle[log2_of(m2)][j]);
  }
}

// The local static is initialised once even if threads race for it; the first call pays for the
// build.
const PitchAnalysisTables& pitch_analysis_tables() {
  static const PitchAnalysisTables tables = [] {
    PitchAnalysisTables t;
    pitch_analysis_tables_build(&t);
    return t;
  }();
  return tables;
}

// Works in place and needs n to be a power of two. Afterwards x[k] holds the real part of bin k up
// to n / 2, and x[n - k] the imaginary part for 0 < k < n / 2. Null tables mean the twiddles are
// computed on the spot.
void real_fft_split_radix(float* x, uint32_t n, const PitchAnalysisTables* tables) {
  if (n < 2) return;
  // Bit reversal.
  for (uint32_t i = 0, j = 0; i + 1 < n; ++i) {
    // Swapping only when i < j exchanges each pair once: for n = 8, 1 and 4 swap at i = 1 and are
    // left alone at i = 4.
    if (i < j) std::swap(x[i], x[j]);
    uint32_t k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  // Length-two butterflies.
  {
    // Start and stride grow together to visit only the pairs this step needs: for n = 16 they
    // begin at 0, 4, 8, 12 and then 6. The later stages take up the rest.
    uint32_t is = 0, id = 4;
    do {
      for (uint32_t i0 = is; i0 < n - 1; i0 += id) {
        const float t = x[i0];
        x[i0] = t + x[i0 + 1];
        x[i0 + 1] = t - x[i0 + 1];
      }
      is = 2 * id - 2;
      id = 4 * id;
    } while (is < n - 1);
  }
  // L-shaped butterflies.
  for (uint32_t m2 = 4; m2 <= n; m2 *= 2) {
    const uint32_t m4 = m2 / 4, m8 = m2 / 8;
    uint32_t is = 0, id = 2 * m2;
    do {
      for (uint32_t i = is; i < n; i += id) {
        uint32_t i1 = i, i2 = i1 + m4, i3 = i2 + m4, i4 = i3 + m4;
        float t1 = x[i4] + x[i3];
        x[i4] = x[i4] - x[i3];
        x[i3] = x[i1] - t1;
        x[i1] = x[i1] + t1;
        // At m2 = 4 the quarter is a single sample, so there is no eighth point to treat.
        if (m4 != 1) {
          i1 += m8;
          i2 += m8;
          i3 += m8;
          i4 += m8;
          t1 = (x[i3] + x[i4]) / C_r2;
          const float t2 = (x[i3] - x[i4]) / C_r2;
          x[i4] = x[i2] - t1;
          x[i3] = -x[i2] - t1;
          x[i2] = x[i1] - t2;
          x[i1] = x[i1] + t2;
        }
      }
      is = 2 * id - m2;
      id = 4 * id;
    } while (is < n);
    // j = 1 has angle zero and was handled above without twiddles. The second index group mirrors
    // the first: for m2 = 16, j = 2, i = 0, i1 to i4 are 1, 5, 9, 13 and i5 to i8 are 3, 7, 11,
    // 15.
    for (uint32_t j = 2; j <= m8; ++j) {
      float tw[4];
      if (tables && n <= kAnalysisSamples) {
        std::memcpy(tw, tables->twiddle[log2_of(m2)][j], sizeof tw);
      } else {
        stage_twiddles(m2, j, tw);
      }
      const float cc1 = tw[0], ss1 = tw[1], cc3 = tw[2], ss3 = tw[3];
      is = 0;
      id = 2 * m2;
      do {
        for (uint32_t i = is; i < n; i += id) {
          const uint32_t i1 = i + j - 1, i2 = i1 + m4, i3 = i2 + m4, i4 = i3 + m4;
          const uint32_t i5 = i + m4 - j + 1, i6 = i5 + m4, i7 = i6 + m4, i8 = i7 + m4;
          float t1 = x[i3] * cc1 + x[i7] * ss1;
          float t2 = x[i7] * cc1 - x[i3] * ss1;
          float t3 = x[i4] * cc3 + x[i8] * ss3;
          float t4 = x[i8] * cc3 - x[i4] * ss3;
          const float t5 = t1 + t3;
          const float t6 = t2 + t4;
          t3 = t1 - t3;
          t4 = t2 - t4;
          // x[i6] and x[i2] are read here before the stores further down reuse their slots, so the
          // order of these lines matters.
          t2 = x[i6] + t6;
          x[i3] = t6 - x[i6];
          x[i8] = t2;
          t2 = x[i2] - t3;
          x[i7] = -x[i2] - t3;
          x[i4] = t2;
          t1 = x[i1] + t5;
          x[i6] = x[i1] - t5;
          x[i1] = t1;
          t1 = x[i5] + t4;
          x[i5] = x[i5] - t4;
          x[i2] = t1;
        }
        is = 2 * id - m2;
        id = 4 * id;
      } while (is < n);
    }
  }
}

void pitch_level_analyse_with(const PitchAnalysisTables& tables, const float* samples, float rate,
                              float* frequency, float* level) {
  constexpr uint32_t n = kAnalysisSamples;
  constexpr uint32_t half = n / 2;
  float a[n];
  float b[n];
  float sum_squares = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const float x = samples[i];
    // Summed from the unwindowed samples, so the level is their plain root mean square.
    sum_squares += x * x;
    b[i] = tables.window_diff[i] * x;
    a[i] = tables.window[i] * x;
  }
  real_fft_split_radix(a, n, &tables);
  real_fft_split_radix(b, n, &tables);

  auto re = [](const float* f, uint32_t k) { return f[k]; };
  // Bins 0 and half are purely real; without the test, bin 0 would read f[n], past the end.
  auto im = [](const float* f, uint32_t k) { return k == 0 || k == half ? 0.0f : f[n - k]; };
  float maximum = 0.0f;
  uint32_t peak = 0;
  for (uint32_t k = 0; k < half; ++k) {  // bin 128 is never searched
    const float p = im(a, k) * im(a, k) + re(a, k) * re(a, k);
    const float magnitude = kernel_sqrt_refined(p);
    // The strict comparison keeps the lowest bin on a tie, and silence leaves the peak at 0.
    if (magnitude > maximum) {
      maximum = magnitude;
      peak = k;
    }
  }
  // At 48000 Hz a bin is 187.5 Hz wide, so a peak in bin 5 gives 937.5 Hz.
  const float coarse = static_cast<float>(peak) * (rate * v_bin_14);
  const float num = re(a, peak) * im(b, peak) - re(b, peak) * im(a, peak);
  const float den = im(a, peak) * im(a, peak) + re(a, peak) * re(a, peak);
  // This is the imaginary part of b's bin over a's, an offset in radians per sample. Silence gives
  // 0 / 0, and the NaN check below turns that into frequency 0.
  const float ratio = num / den;
  // The window difference is taken as each value minus the next, so the phase relation gives
  // the offset with its sign reversed: added, it lands on the tone instead of its mirror image.
  const float f = coarse + ratio * (rate / (kHalfTurn * kPeriod));
  *frequency = std::isnan(f) ? 0.0f : f;
  *level = kernel_sqrt_refined(sum_squares / C_len);
}

void pitch_level_analyse(const float* samples, float rate, float* frequency, float* level) {
  pitch_level_analyse_with(pitch_analysis_tables(), samples, rate, frequency, level);
}

}  // namespace title::kernels
