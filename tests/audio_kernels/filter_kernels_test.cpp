// The filter kernels (one-pole, resonant, peaking and shelving): responses against the formulas
// in double precision, the change test, the clamp, the gate, the glides, and the faults they
// survive (bad parameter sets, non-finite histories, negative limits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"
#include "tests/audio_kernels/kernel_fixture.h"

namespace title::kernels::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One filter setting under test. `build` places a fresh kernel in the given storage and returns
// its header; `reference` gives the expected linear gain at a frequency.
struct ResponseCase {
  std::string name;
  std::function<DspKernel*(KernelStorage&)> build;
  std::function<double(double hz)> reference;
};

double PeakingReference(double f0, double q_param, double g, double hz) {
  // The q parameter is an exponent of two: 0.5 means Q = 1.414, and 0 means Q = 1.
  const double w0 = 2 * kPi * f0 / kRate, q = std::pow(2.0, q_param);
  const double alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
  // The gain multiplies alpha in the numerator and divides it in the denominator, so the response
  // at f0 is g squared: g = 2 gives 4.
  const double b[3] = {1 + alpha * g, -2 * c, 1 - alpha * g};
  const double a[3] = {1 + alpha / g, -2 * c, 1 - alpha / g};
  return BiquadMagnitude(b, a, hz);
}

double ShelfReference(bool high, double f0, double q, double A, double hz) {
  const double w0 = 2 * kPi * f0 / kRate, c = std::cos(w0);
  const double beta = std::sin(w0) * std::sqrt(A) / q;
  // One formula serves both shelves; the sign swaps which end of the spectrum is raised. For the
  // low shelf at DC the sums reduce to 4A^2(1 - c) over 4(1 - c), which is A^2.
  const double sign = high ? -1 : 1;
  const double b[3] = {A * ((A + 1) - sign * (A - 1) * c + beta), sign * 2 * A * ((A - 1) - sign * (A + 1) * c),
                       A * ((A + 1) - sign * (A - 1) * c - beta)};
  const double a[3] = {(A + 1) + sign * (A - 1) * c + beta, -sign * 2 * ((A - 1) + sign * (A + 1) * c),
                       (A + 1) + sign * (A - 1) * c - beta};
  return BiquadMagnitude(b, a, hz);
}

double OnePoleReference(bool low_pass, double cutoff, double hz) {
  const double v = std::atan(kPi * cutoff / kRate);
  const double a = (1 - v) / (1 + v);
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * hz / kRate);
  // Both numerators are scaled for a pass-band gain of 1: the low-pass at DC, where z1 = 1, and
  // the high-pass at half the sample rate, where z1 = -1.
  const std::complex<double> num = low_pass ? (v / (1 + v)) * (1.0 + z1) : (1 / (1 + v)) * (1.0 - z1);
  return std::abs(num / (1.0 - a * z1));
}

double ResonantReference(double cutoff, double resonance, double gain, double hz) {
  const double w0 = 2 * kPi * cutoff / kRate, q = std::pow(2.0, resonance);
  const double alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
  // At DC the numerator sums to 2 * gain * (1 - c) and the denominator to 2 * (1 - c), so the gain
  // counts exactly once.
  const double b[3] = {gain * (1 - c) / 2, gain * (1 - c), gain * (1 - c) / 2};
  const double a[3] = {1 + alpha, -2 * c, 1 - alpha};
  return BiquadMagnitude(b, a, hz);
}

// Builds a peaking or shelving kernel, which share one layout, and writes its parameters. No
// coefficients are computed here: the next run has to notice that the parameters changed. The cast
// relies on the header being the first member of BiquadKernel.
BiquadKernel* Biquad(KernelStorage& s, KernelType type, float f, float q, float g) {
  auto* k = reinterpret_cast<BiquadKernel*>(dsp_kernel_create(type, s.get(), 0, 1));
  k->frequency = f;
  k->q = q;
  k->gain = g;
  return k;
}

TEST(FilterKernels, MagnitudeFollowsTheFormulaAtTwentyFrequencies) {
  const ResponseCase cases[] = {
      {"peaking 1 kHz, q 0.5, gain 2 (centre 4)",
       [](KernelStorage& s) { return &Biquad(s, kKernelPeaking, 1000, 0.5f, 2)->header; },
       [](double hz) { return PeakingReference(1000, 0.5, 2, hz); }},
      {"low shelf 300 Hz, Q 0.7, gain 2",
       [](KernelStorage& s) { return &Biquad(s, kKernelLowShelf, 300, 0.7f, 2)->header; },
       [](double hz) { return ShelfReference(false, 300, 0.7, 2, hz); }},
      {"high shelf 4 kHz, Q 1, gain 0.5",
       [](KernelStorage& s) { return &Biquad(s, kKernelHighShelf, 4000, 1, 0.5f)->header; },
       [](double hz) { return ShelfReference(true, 4000, 1, 0.5, hz); }},
      {"one-pole low-pass 1 kHz",
       [](KernelStorage& s) {
         auto* k = dsp_kernel_init_3(s.get(), 0, 1);
         // Cutoff and target are set together, otherwise the filter would still be gliding while
         // its response is measured.
         k->target_cutoff = k->cutoff = 1000;
         return &k->header;
       },
       [](double hz) { return OnePoleReference(true, 1000, hz); }},
      {"one-pole high-pass 300 Hz",
       [](KernelStorage& s) {
         auto* k = dsp_kernel_init_5(s.get(), 0, 1);
         k->cutoff = 300;
         return &k->header;
       },
       [](double hz) { return OnePoleReference(false, 300, hz); }},
      {"resonant low-pass 2 kHz, resonance 1, gain 1.5",
       [](KernelStorage& s) {
         auto* k = dsp_kernel_init_4(s.get(), 0, 1);
         k->target_cutoff = k->cutoff = 2000;
         k->resonance = 1;
         k->gain = 1.5f;
         return &k->header;
       },
       [](double hz) { return ResonantReference(2000, 1, 1.5, hz); }},
  };
  for (const ResponseCase& c : cases) {
    for (uint32_t bin : LogBins()) {
      // Storage and kernel are new for each frequency, so the ringing of one tone cannot disturb
      // the measurement of the next.
      KernelStorage storage;
      DspKernel* kernel = c.build(storage);
      const int32_t type = static_cast<int32_t>(kernel->type);
      int32_t stamp = 0;
      const double measured = MeasureGain(
          [&](float* block) {
            // The stamp goes up with each block, so each one counts as a pass of its own.
            dsp_kernel_run(type, storage.bytes, 0, block, Context(++stamp), 1);
          },
          bin);
      // Compared in decibels, so the tolerance is the same relative error in the pass band and far
      // down a slope.
      EXPECT_NEAR(Db(measured), Db(c.reference(BinHz(bin))), 0.05)
          << c.name << " at " << BinHz(bin) << " Hz";
    }
  }
}

TEST(FilterKernels, PeakShelfAndResonanceLevelsMeanWhatTheirParametersSay) {
  // Peaking centre A^2; a low shelf A^2 below and 1 above; a high shelf the other way round; the
  // resonant low-pass passes its gain at DC (once) and peaks near Q.
  KernelStorage s;
  int32_t stamp = 0;
  // The type is read from the header at the start of the storage on each call, so this measures
  // whichever kernel was built there last.
  auto gain_at = [&](uint32_t bin) {
    return MeasureGain([&](float* b) { dsp_kernel_run(static_cast<int32_t>(
                                                          reinterpret_cast<DspKernel*>(s.bytes)->type),
                                                      s.bytes, 0, b, Context(++stamp), 1); },
                       bin);
  };
  // The centre is placed on the measured bin itself. Q is 1 here and does not affect the peak
  // height: gain 3 gives 3 * 3 = 9.
  Biquad(s, kKernelPeaking, static_cast<float>(BinHz(341)), 0, 3);
  EXPECT_NEAR(gain_at(341), 9.0, 0.01);
  Biquad(s, kKernelLowShelf, 2000, 0.7071f, 2);
  // Gain 2 gives 2 * 2 = 4 on the raised side. Bins 4 and 5000 lie far enough from the corner to
  // read the flat parts of the shelf.
  EXPECT_NEAR(gain_at(4), 4.0, 0.02);
  EXPECT_NEAR(gain_at(5000), 1.0, 0.01);
  Biquad(s, kKernelHighShelf, 2000, 0.7071f, 2);
  EXPECT_NEAR(gain_at(4), 1.0, 0.01);
  EXPECT_NEAR(gain_at(5000), 4.0, 0.02);
  auto* lp = dsp_kernel_init_4(s.bytes, 0, 1);
  lp->target_cutoff = lp->cutoff = 1000;
  lp->resonance = 2;  // Q 4
  lp->gain = 0.5f;
  EXPECT_NEAR(gain_at(2), 0.5, 0.005);
  // At the cutoff the response is gain times Q: 0.5 * 4 = 2. The tolerance is wider because the
  // peak and the bin need not coincide exactly.
  EXPECT_NEAR(gain_at(341), 0.5 * 4.0, 0.1);
}

TEST(FilterKernels, UnchangedParametersCostNoCoefficientWorkAndKeepTheCoefficients) {
  for (KernelType type : {kKernelPeaking, kKernelLowShelf, kKernelHighShelf, kKernelLowPass1,
                          kKernelHighPass1, kKernelResonantLowPass}) {
    KernelStorage s;
    dsp_kernel_create(type, s.get(), 0, 1);
    std::vector<float> block = Block(1, 0.1f);
    // The first run computes the coefficients; the snapshot and the call count are taken after it,
    // so the second run should add nothing.
    dsp_kernel_run(type, s.bytes, 0, block.data(), Context(1), 1);
    uint8_t before[sizeof s.bytes];
    std::memcpy(before, s.bytes, sizeof before);
    const uint64_t calls = g_kernel_math_calls.load();
    dsp_kernel_run(type, s.bytes, 0, block.data(), Context(2), 1);
    // The global counter goes up when a kernel does its coefficient math, so an equal count shows
    // that the change test skipped it.
    EXPECT_EQ(g_kernel_math_calls.load(), calls) << "type " << type;
    // Everything before the histories is bit-identical (parameters, copies, coefficients).
    const size_t coefficient_bytes = type == kKernelLowPass1 ? offsetof(LowPass1Kernel, x1)
                                     : type == kKernelHighPass1 ? offsetof(HighPass1Kernel, x_hist)
                                     : type == kKernelResonantLowPass
                                         ? offsetof(ResonantLowPassKernel, history)
                                         : offsetof(BiquadKernel, x1);
    // The histories change with the audio, so the comparison stops at the first history field,
    // whose offset depends on the kernel type.
    EXPECT_EQ(std::memcmp(before, s.bytes, coefficient_bytes), 0) << "type " << type;
  }
}

TEST(FilterKernels, ANaNParameterIsTriedEveryPassAndNeverReachesTheCoefficients) {
  kernel_faults_reset();
  KernelStorage s;
  BiquadKernel* k = Biquad(s, kKernelPeaking, 1000, 0, 2);
  std::vector<float> block = Block(1, 0.1f);
  // Runs once with good parameters, so that there are valid coefficients to keep when the NaN
  // arrives.
  dsp_kernel_update_7(k, block.data(), Context(), 1);
  const float b0 = k->b0;
  k->frequency = kNaN;
  for (int pass = 1; pass <= 3; ++pass) {
    const uint64_t calls = g_kernel_math_calls.load();
    dsp_kernel_update_7(k, block.data(), Context(), 1);
    // NaN compares unequal even to itself, so the parameters look changed on every pass and the
    // math is tried again each time.
    EXPECT_GT(g_kernel_math_calls.load(), calls);
    // One rejection per pass: the count is 1, 2, then 3.
    EXPECT_EQ(kernel_fault_count(KernelFault::kRejectedCoefficients), uint64_t(pass));
  }
  EXPECT_EQ(k->b0, b0);
  for (float v : block) ASSERT_TRUE(std::isfinite(v));
}

TEST(FilterKernels, ParameterSetsThatGiveNonFiniteCoefficientsAreNotStored) {
  struct Case {
    const char* name;
    KernelType type;
    float frequency, q, gain;
  } cases[] = {
      {"low shelf, negative gain", kKernelLowShelf, 1000, 1, -2},
      {"high shelf, zero q", kKernelHighShelf, 1000, 0, 2},
      {"high shelf, infinite frequency", kKernelHighShelf, std::numeric_limits<float>::infinity(), 1, 2},
      {"peaking, zero gain", kKernelPeaking, 1000, 0, 0},
  };
  for (const Case& c : cases) {
    kernel_faults_reset();
    KernelStorage s;
    // Starts from a valid set, because the test is about keeping the last good coefficients when a
    // bad set follows.
    BiquadKernel* k = Biquad(s, c.type, 500, 1, 2);
    std::vector<float> block = Block(1, 0.1f);
    dsp_kernel_run(c.type, s.bytes, 0, block.data(), Context(1), 1);
    const float good[5] = {k->a1, k->a2, k->b0, k->b1, k->b2};
    k->frequency = c.frequency;
    k->q = c.q;
    k->gain = c.gain;
    dsp_kernel_run(c.type, s.bytes, 0, block.data(), Context(2), 1);
    const float now[5] = {k->a1, k->a2, k->b0, k->b1, k->b2};
    // All five are compared bit for bit: a partly stored set would mix two filters and could be
    // unstable.
    EXPECT_EQ(std::memcmp(good, now, sizeof good), 0) << c.name;
    EXPECT_EQ(kernel_fault_count(KernelFault::kRejectedCoefficients), 1u) << c.name;
    for (float v : block) ASSERT_TRUE(std::isfinite(v)) << c.name;
  }
}

TEST(FilterKernels, AClampedOutputIsExactlyTheLimitAndFeedsTheRecurrence) {
  for (float clamp : {0.1f, -0.1f}) {  // a negative limit means its magnitude
    KernelStorage s;
    BiquadKernel* k = Biquad(s, kKernelPeaking, 1000, 0, 4);
    k->clamp = clamp;
    std::vector<float> block = Block(1, 0.0f);
    // A single impulse into an empty history. With gain 4 the first output is b0, which is above
    // 1, so the limit must cut it.
    block[0] = 1.0f;
    dsp_kernel_update_7(k, block.data(), Context(), 1);
    EXPECT_EQ(block[0], 0.1f) << clamp;
    // Sample 1 used +L as y1: recompute it from the coefficients.
    const float expected = std::fma(-k->a1, 0.1f, std::fma(k->b1, 1.0f, k->b0 * 0.0f));
    EXPECT_FLOAT_EQ(block[1], std::clamp(expected, -0.1f, 0.1f)) << clamp;
    for (float v : block) EXPECT_LE(std::fabs(v), 0.1f);
  }
}

TEST(FilterKernels, ShelvesFollowTheGateAndThePeakFiltersAnyway) {
  for (KernelType type : {kKernelLowShelf, kKernelHighShelf, kKernelPeaking}) {
    KernelStorage s;
    BiquadKernel* k = Biquad(s, type, 2000, 1, 3);
    std::vector<float> warm = Block(1, 0.3f);
    // Fills the histories with non-zero values first, so the gated run below has something it
    // could wrongly overwrite.
    dsp_kernel_run(type, s.bytes, 0, warm.data(), Context(1), 1);
    const float x1 = k->x1[0], y1 = k->y1[0];
    std::vector<float> block = Block(1);
    for (uint32_t i = 0; i < kN; ++i) block[i] = std::sin(0.3f * static_cast<float>(i));
    const std::vector<float> input = block;
    // The last argument is the gate, closed here with 0.
    dsp_kernel_run(type, s.bytes, 0, block.data(), Context(2), 0);
    if (type == kKernelPeaking) {
      // The peaking filter ignores the gate, so its output has to differ from the input.
      EXPECT_NE(block, input);
    } else {
      EXPECT_EQ(block, input) << type;
      // A closed gate freezes the history too, so the shelf later resumes from the samples it last
      // filtered.
      EXPECT_EQ(k->x1[0], x1);
      EXPECT_EQ(k->y1[0], y1);
    }
  }
}

TEST(FilterKernels, EachChannelKeepsItsOwnHistory) {
  // Channel 1 filtered in a two-channel kernel equals a one-channel kernel fed channel 1 alone.
  for (KernelType type : {kKernelPeaking, kKernelLowPass1, kKernelHighPass1, kKernelResonantLowPass}) {
    KernelStorage two, one;
    dsp_kernel_create(type, two.get(), 0, 2);
    dsp_kernel_create(type, one.get(), 0, 1);
    for (int pass = 0; pass < 3; ++pass) {
      std::vector<float> both = Block(2);
      std::vector<float> alone = Block(1);
      for (uint32_t i = 0; i < kN; ++i) {
        // A loud constant in channel 0 would show up in channel 1 at once if the two shared a
        // history.
        both[i] = 0.9f;  // channel 0: something else entirely
        // The sample index runs on across the three passes, so the histories carried from block to
        // block are tested along with the filtering inside a block.
        both[kN + i] = alone[i] = std::sin(0.05f * static_cast<float>(pass * kN + i));
      }
      dsp_kernel_run(type, two.bytes, 0, both.data(), Context(pass + 1), 1);
      dsp_kernel_run(type, one.bytes, 0, alone.data(), Context(pass + 1), 1);
      // Exact equality, because both kernels do the same arithmetic on the same samples.
      for (uint32_t i = 0; i < kN; ++i) ASSERT_EQ(both[kN + i], alone[i]) << type;
    }
  }
}

TEST(FilterKernels, HighPassFourStepFormEqualsTheOnePoleRecurrence) {
  KernelStorage s;
  HighPass1Kernel* k = dsp_kernel_init_5(s.get(), 0, 1);
  k->cutoff = 150;
  k->out_gain = 0.75f;
  // The reference state lives outside the pass loop, as the kernel's history does, so block
  // borders are covered.
  double y = 0, x_prev = 0;
  uint32_t seed = 1;
  for (int pass = 0; pass < 20; ++pass) {
    std::vector<float> block = Block(1);
    for (float& v : block) {
      // A fixed-seed generator gives the same noise on every run; unsigned overflow wraps by
      // definition. Dropping the low 8 bits leaves 24, which a float holds exactly, and dividing
      // by 2^24 gives values from -0.5 up to just under 0.5.
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    const std::vector<float> input = block;
    dsp_kernel_update_5(k, block.data(), Context(), 0);
    for (uint32_t i = 0; i < kN; ++i) {
      // Uses the kernel's own a and b, so this checks the way the samples are computed and not the
      // coefficient formula, which the magnitude test covers.
      y = double{k->b} * (input[i] - x_prev) + double{k->a} * y;
      x_prev = input[i];
      // The output gain of 0.75 is applied outside the recurrence. Feeding the scaled output back
      // would give a different filter.
      ASSERT_NEAR(block[i], y * 0.75, 1e-6) << "pass " << pass << " sample " << i;
    }
  }
}

TEST(FilterKernels, LowPassCutoffGlidesByItsBoundedStepThenRests) {
  KernelStorage s;
  LowPass1Kernel* k = dsp_kernel_init_3(s.get(), 0, 1);
  k->target_cutoff = k->cutoff = 1000;
  std::vector<float> block = Block(1);
  // Computes the coefficients at rest, so the work counted in the loop below comes from the glide.
  dsp_kernel_update_3(k, block.data(), Context(), 0);
  k->target_cutoff = 5000;
  for (int pass = 0; pass < 5; ++pass) {
    const float before = k->cutoff;
    const uint64_t calls = g_kernel_math_calls.load();
    dsp_kernel_update_3(k, block.data(), Context(), 0);
    // The step is a fraction of the current cutoff, so the glide is geometric: each pass
    // multiplies the cutoff by the same factor, 1 + v_glide_3 * C_glide.
    EXPECT_EQ(k->cutoff, before + (before * v_glide_3) * C_glide);
    // The cutoff moved, so the coefficients must be computed again on each gliding pass.
    EXPECT_GT(g_kernel_math_calls.load(), calls);
  }
  // One percent is less than a full step. The kernel must land exactly on the target, because a
  // remaining difference would keep the glide and its math running.
  k->target_cutoff = k->cutoff * 1.01f;  // within one step
  dsp_kernel_update_3(k, block.data(), Context(), 0);
  EXPECT_EQ(k->cutoff, k->target_cutoff);
  const uint64_t calls = g_kernel_math_calls.load();
  dsp_kernel_update_3(k, block.data(), Context(), 0);
  // Once at rest, a pass costs no coefficient math again.
  EXPECT_EQ(g_kernel_math_calls.load(), calls);
}

TEST(FilterKernels, ResonanceSlowsTheGlideAndZeroGainIsSilent) {
  float steps[2];
  for (int i = 0; i < 2; ++i) {
    KernelStorage s;
    ResonantLowPassKernel* k = dsp_kernel_init_4(s.get(), 0, 1);
    k->cutoff = 1000;
    // Far enough away that neither run reaches the target, so the difference in cutoff is the
    // bounded step itself.
    k->target_cutoff = 8000;
    k->resonance = i == 0 ? 0.0f : 1.0f;
    std::vector<float> block = Block(1);
    dsp_kernel_update_4(k, block.data(), Context(), 0);
    steps[i] = k->cutoff - 1000;
  }
  EXPECT_GT(steps[0], steps[1]);
  // Resonance 0 and 1 mean Q 1 and 2, and doubling Q makes the step eight times smaller.
  EXPECT_NEAR(steps[0] / steps[1], 8.0f, 1e-3f);

  KernelStorage s;
  ResonantLowPassKernel* k = dsp_kernel_init_4(s.get(), 0, 2);
  k->gain = 0;
  std::vector<float> block = Block(2, 0.7f);
  dsp_kernel_update_4(k, block.data(), Context(), 0);
  // Exactly zero from the first sample in both channels: the history starts empty and the gain
  // scales the input terms.
  for (float v : block) EXPECT_EQ(v, 0.0f);
}

TEST(FilterKernels, FreshKernelsFilterWithComputedCoefficients) {
  // Built over garbage memory, every filter type passes a first block finite (the high shelf was
  // once built with sentinels that gave sqrt(-1)); the flat shelves pass it unchanged in level.
  for (KernelType type : {kKernelPeaking, kKernelLowShelf, kKernelHighShelf, kKernelLowPass1,
                          kKernelHighPass1, kKernelResonantLowPass}) {
    KernelStorage s;
    // Five channels, so the history of each one must be cleared by the build.
    dsp_kernel_create(type, s.get(), 0, 5);
    std::vector<float> block = Block(5, 0.5f);
    dsp_kernel_run(type, s.bytes, 0, block.data(), Context(), 1);
    for (float v : block) ASSERT_TRUE(std::isfinite(v)) << type;
    if (type == kKernelHighShelf || type == kKernelLowShelf) {
      // At gain 1 a shelf's numerator and denominator are equal, so a constant 0.5 should come out
      // as 0.5. The last sample of channel 0 is read.
      EXPECT_NEAR(block[kN - 1], 0.5f, 1e-5f) << type;
    }
  }
}

TEST(FilterKernels, ANonFiniteSampleDoesNotMuteTheFilterForGood) {
  for (KernelType type : {kKernelPeaking, kKernelLowPass1, kKernelHighPass1, kKernelResonantLowPass}) {
    kernel_faults_reset();
    KernelStorage s;
    dsp_kernel_create(type, s.get(), 0, 1);
    std::vector<float> block = Block(1, 0.2f);
    // Placed in the last sample, so the NaN is still in the history when the block ends.
    block[kN - 1] = kNaN;
    dsp_kernel_run(type, s.bytes, 0, block.data(), Context(1), 1);
    // The count is read before the second run, so the reset has to happen in the same run that met
    // the NaN.
    EXPECT_GE(kernel_fault_count(KernelFault::kHistoryReset), 1u) << type;
    block = Block(1, 0.2f);
    dsp_kernel_run(type, s.bytes, 0, block.data(), Context(2), 1);
    // These filters feed their output back, so a NaN left in the history would spoil each later
    // sample. The second block must be finite from its first sample on.
    for (float v : block) ASSERT_TRUE(std::isfinite(v)) << type;
  }
}

}  // namespace
}  // namespace title::kernels::test
