// The pitch and level tracker: its transform against a plain DFT, the measured level and
// frequency, and the tracker's smoothing, floor, rest state and period means.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/pitch_analysis.h"
#include "tests/audio_kernels/kernel_fixture.h"

namespace title::kernels::test {
namespace {

// Checks pitch and level measurement in two layers: the transform and the one-block analysis as
// plain function calls, then the kernel that carries their results from pass to pass. The
// one-block tests hand over 256 samples and judge the returned frequency in bins of 48000 / 256 =
// 187.5 Hz. The kernel tests mostly go through Tracker::pass, which also steps the tick inside a
// four-tick period. A tracker is built disabled, so a test has to enable it before passes have an
// effect; its outputs 0, 1 and 2 are level, pitch and activity.
constexpr double kBinHz = kRate / 256.0;

std::vector<float> Tone(double hz, float amplitude = 0.5f, double phase = 0.3) {
  std::vector<float> x(kN);
  for (uint32_t i = 0; i < kN; ++i) {
    x[i] = amplitude * static_cast<float>(std::sin(2 * kPi * hz * i / kRate + phase));
  }
  return x;
}

// A linear congruential generator, so a seed gives the same block on every run. The top 24 bits of
// the state divided by 2^23 lie from 0 to just under 2, which puts a sample in [-amplitude,
// amplitude).
std::vector<float> Noise(uint32_t seed, float amplitude) {
  std::vector<float> x(kN);
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return x;
}

TEST(PitchAnalysis, TransformEqualsAPlainDft) {
  for (uint32_t n : {8u, 32u, 256u}) {
    for (const PitchAnalysisTables* tables : {static_cast<const PitchAnalysisTables*>(nullptr),
                                              &pitch_analysis_tables()}) {
      // The 256-point length runs only with the tables; 8 and 32 run with and without them.
      if (!tables && n == 256) continue;
      std::vector<float> x = Noise(n, 1.0f);
      x.resize(n);
      std::vector<float> f = x;
      real_fft_split_radix(f.data(), n, tables ? tables : nullptr);
      // The tolerance follows the largest magnitude met so far and starts from 1, so a bin near
      // zero is not held to a relative error of its own.
      double scale = 1;
      for (uint32_t k = 0; k <= n / 2; ++k) {
        std::complex<double> sum;
        for (uint32_t t = 0; t < n; ++t) sum += double{x[t]} * std::polar(1.0, -2 * kPi * k * t / n);
        scale = std::max(scale, std::abs(sum));
        // Real parts sit at 0 to n / 2 and imaginary parts run backwards from n - 1. For n = 8,
        // bin 1 is f[1] and f[7]; bins 0 and 4 have no imaginary slot, since real input makes that
        // part zero.
        EXPECT_NEAR(f[k], sum.real(), 1e-4 * scale) << n << " re " << k;
        if (k > 0 && k < n / 2) {
          EXPECT_NEAR(f[n - k], sum.imag(), 1e-4 * scale) << n << " im " << k;
        }
      }
    }
  }
}

TEST(PitchAnalysis, LevelIsTheRms) {
  for (float amplitude : {0.0f, 0.001f, 0.5f, 1.0f}) {
    const std::vector<float> x = Noise(7, amplitude);
    double sum = 0;
    for (float v : x) sum += double{v} * v;
    // An RMS cannot be -1, so at amplitude 0 the check proves that a level was written.
    float f = -1, level = -1;
    pitch_level_analyse(x.data(), 48000, &f, &level);
    EXPECT_NEAR(level, std::sqrt(sum / kN), 1e-6 + 1e-5 * amplitude) << amplitude;
  }
}

TEST(PitchAnalysis, FrequencyLandsOnTheToneWithinATenthOfABin) {
  struct Case {
    double bins;
  } cases[] = {{4}, {10}, {16}, {16.3}, {15.7}, {40.3}, {63.7}, {100}, {120.2},
               {3010.0 / kBinHz}};  // 3010 Hz, not its mirror image 2990 Hz
  for (const Case& c : cases) {
    const std::vector<float> x = Tone(c.bins * kBinHz);
    const std::vector<float> copy = x;
    float f = 0, level = 0;
    pitch_level_analyse(x.data(), 48000, &f, &level);
    // 3010 Hz is bin 16.053 and its mirror about bin 16 is 15.947. The two are 0.107 bins apart,
    // so a correction with the wrong sign falls just outside the 0.1 limit.
    EXPECT_NEAR(f / kBinHz, c.bins, 0.1) << c.bins << " bins";
    EXPECT_EQ(x, copy);
  }
  // A bin-centred tone needs no correction: exactly k x 48000 / 256.
  float f = 0, level = 0;
  const std::vector<float> centred = Tone(20 * kBinHz, 0.5f, 0.0);
  pitch_level_analyse(centred.data(), 48000, &f, &level);
  EXPECT_NEAR(f, 20 * kBinHz, 0.01 * kBinHz);
}

TEST(PitchAnalysis, TheNyquistBinNeverWinsAndSilenceReadsZero) {
  // Windowed, the alternating run puts 128 in bin 128 and 64 in bin 127; the tone puts 77 in
  // bin 40. Were bin 128 searched, it would win.
  std::vector<float> x = Tone(40 * kBinHz, 1.2f, 0.0);
  for (uint32_t i = 0; i < kN; ++i) x[i] += i % 2 ? -1.0f : 1.0f;
  float f = -1, level = -1;
  pitch_level_analyse(x.data(), 48000, &f, &level);
  EXPECT_NEAR(f / kBinHz, 40.0, 0.1);
  const std::vector<float> silence(kN, 0.0f);
  pitch_level_analyse(silence.data(), 48000, &f, &level);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(level, 0.0f);
}

TEST(PitchAnalysis, EqualMagnitudesKeepTheLowerBin) {
  // An impulse at the run's centre (window 1 there) has magnitude 1 in every bin: bin 0 wins.
  std::vector<float> x(kN, 0.0f);
  x[kN / 2] = 1.0f;
  float f = -1, level = -1;
  pitch_level_analyse(x.data(), 48000, &f, &level);
  EXPECT_EQ(f, 0.0f);
  // One sample of 1 among 256 has an RMS of sqrt(1 / 256) = 1 / 16.
  EXPECT_FLOAT_EQ(level, 1.0f / 16.0f);
}

// storage has to stay declared before k: members are initialised in declaration order, and k is
// built inside those bytes.
struct Tracker {
  KernelStorage storage;
  PitchTrackerKernel* k = dsp_kernel_init_14(storage.get(), 0, 1);
  KernelContext context = Context();
  Tracker() {
    context.ticks_per_control_frame = 4;
    context.frame_position_step = 0.25f;
  }
  void pass(const std::vector<float>& x) {
    std::vector<float> block = x;
    dsp_kernel_update_14(k, block.data(), context, 0);
    EXPECT_EQ(block, x);  // the tracker only reads
    context.tick_index = static_cast<uint16_t>((context.tick_index + 1) % 4);
  }
};

TEST(PitchTracker, DisabledNothingMovesAndItIsBuiltDisabled) {
  Tracker t;
  EXPECT_EQ(t.k->enabled, 0);
  uint8_t before[sizeof t.storage.bytes];
  std::memcpy(before, t.storage.bytes, sizeof before);
  // Eight passes span two whole periods, so a refresh at a period's end would also show in the
  // byte comparison.
  for (int i = 0; i < 8; ++i) t.pass(Tone(1000));
  EXPECT_EQ(std::memcmp(before, t.storage.bytes, sizeof before), 0);
}

TEST(PitchTracker, FollowsPitchAndLevelOfATone) {
  Tracker t;
  pitch_tracker_set_enabled(t.k, 0, 1);
  for (int i = 0; i < 80; ++i) t.pass(Tone(880, 0.5f));
  // The pitch output is the square root of the ratio to the reference frequency, not a value in
  // Hz.
  const float expected_pitch = std::pow(880.0f / C_reference_frequency_14, 0.5f);
  EXPECT_NEAR(pitch_tracker_get_output(t.k, 1), expected_pitch, 0.01f);
  // A sine of amplitude 0.5 has an RMS of about 0.354. The block holds some 4.69 periods of 880
  // Hz, not a whole number, so the tolerance has to leave a little room.
  EXPECT_NEAR(pitch_tracker_get_output(t.k, 0), 0.5f / std::sqrt(2.0f), 0.01f);
}

TEST(PitchTracker, SilenceRestsAtTheFloorWithNoActivity) {
  Tracker t;
  pitch_tracker_set_enabled(t.k, 0, 1);
  for (int i = 0; i < 20; ++i) t.pass(Tone(880, 0.5f));
  for (int i = 0; i < 200; ++i) t.pass(std::vector<float>(kN, 0.0f));
  // Exact comparison on purpose: after 200 silent passes the smoothed values must have landed on
  // their rest values, not merely be close to them.
  EXPECT_EQ(t.k->level, t.k->level_floor);
  EXPECT_EQ(t.k->pitch, t.k->pitch_rest);
  EXPECT_EQ(t.k->activity, 0.0f);
  EXPECT_FLOAT_EQ(pitch_tracker_get_output(t.k, 0), t.k->level_floor);
  EXPECT_FLOAT_EQ(pitch_tracker_get_output(t.k, 1), t.k->pitch_rest);
  EXPECT_EQ(pitch_tracker_get_output(t.k, 2), 0.0f);
}

TEST(PitchTracker, PeriodMeansRefreshOnlyAtThePeriodsLastPass) {
  struct Case {
    uint16_t period;
    int passes;
    bool refreshed;
  } cases[] = {{1, 1, true}, {4, 3, false}, {4, 4, true}, {0, 50, false}};
  for (const Case& c : cases) {
    KernelStorage s;
    PitchTrackerKernel* k = dsp_kernel_init_14(s.get(), 0, 1);
    pitch_tracker_set_enabled(k, 0, 7);
    // A marker no real mean can equal, as levels are not negative; if it is still there
    // afterwards, the mean was not refreshed.
    k->level_mean = -5.0f;
    KernelContext context = Context();
    context.ticks_per_control_frame = c.period;
    context.frame_position_step = c.period ? 1.0f / c.period : 1.0f;
    for (int i = 0; i < c.passes; ++i) {
      std::vector<float> x = Tone(440);
      // A period of 0 has no last tick, so the index simply counts up and the modulo by zero is
      // avoided.
      context.tick_index = static_cast<uint16_t>(c.period ? i % c.period : i);
      dsp_kernel_update_14(k, x.data(), context, 0);
    }
    EXPECT_EQ(k->level_mean != -5.0f, c.refreshed) << c.period << " x " << c.passes;
  }
}

TEST(PitchTracker, OwnerIndexesBeyondTheTableAreInert) {
  Tracker t;
  uint8_t before[sizeof t.storage.bytes];
  std::memcpy(before, t.storage.bytes, sizeof before);
  pitch_tracker_set_param(t.k, 5, 9.0f);
  // The largest index would become -1 in a signed comparison and wrap to 0 if 1 were added, so it
  // catches bounds checks that 5 alone would pass.
  pitch_tracker_set_param(t.k, 0xFFFFFFFFu, 9.0f);
  pitch_tracker_set_enabled(t.k, 1, 1);
  EXPECT_EQ(std::memcmp(before, t.storage.bytes, sizeof before), 0);
  EXPECT_EQ(pitch_tracker_get_output(t.k, 3), 0.0f);
  EXPECT_EQ(pitch_tracker_get_output(t.k, 0xFFFFFFFFu), 0.0f);
  pitch_tracker_set_param(t.k, 4, 2.5f);
  EXPECT_EQ(t.k->activity_scale, 2.5f);
}

TEST(PitchTracker, DcSilenceAndFullScaleNoiseNeverGiveNaN) {
  Tracker t;
  pitch_tracker_set_enabled(t.k, 0, 1);
  // The signals repeat every 3 passes and the ticks every 4, so over 12 passes constant, silent
  // and noise blocks each meet every tick of the period.
  for (int i = 0; i < 60; ++i) {
    const std::vector<float> x = i % 3 == 0   ? std::vector<float>(kN, 0.9f)
                                 : i % 3 == 1 ? std::vector<float>(kN, 0.0f)
                                              : Noise(static_cast<uint32_t>(i), 1.0f);
    t.pass(x);
    for (uint32_t o = 0; o < 3; ++o) ASSERT_TRUE(std::isfinite(pitch_tracker_get_output(t.k, o)));
    ASSERT_TRUE(std::isfinite(t.k->pitch)) << i;
    ASSERT_TRUE(std::isfinite(t.k->level)) << i;
  }
}

}  // namespace
}  // namespace title::kernels::test
