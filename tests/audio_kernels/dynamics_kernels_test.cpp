// The compressor, the soft clipper and the gain ramp: static curve, steps, bypass, fades, the
// clipper's curve and its glides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/kernels/dsp_kernel.h"
#include "tests/audio_kernels/kernel_fixture.h"

namespace title::kernels::test {
namespace {

// One block of a sine of the given amplitude at 1 kHz, continuing from sample `start`.
std::vector<float> Sine(float amplitude, uint64_t start, uint32_t channels = 1) {
  std::vector<float> b = Block(channels);
  for (uint32_t c = 0; c < channels; ++c) {
    for (uint32_t i = 0; i < kN; ++i) {
      // Channels lie one after another, kN samples each, and all carry the same wave. The phase
      // comes from the absolute sample index in double, so consecutive blocks join without a jump.
      b[c * kN + i] = amplitude * static_cast<float>(std::sin(2 * kPi * 1000.0 * (start + i) / kRate));
    }
  }
  return b;
}

TEST(Compressor, SettlesOnTheStaticCurveFromAbove) {
  KernelStorage s;
  CompressorKernel* k = dsp_kernel_init_17(s.get(), 0, 2);
  k->threshold = 0.25f;
  k->slope = 0.25f;
  k->attack_time = 0.05f;
  // 12 dB above the threshold: 0.25 * 3.98 is about 0.995.
  const float rms = 0.25f * std::pow(10.0f, 12.0f / 20.0f);
  const double level = rms;
  // Only the excess over the threshold is scaled by the slope: (0.25 + 0.745 * 0.25) / 0.995 gives
  // a target gain of about 0.438.
  const double target = (0.25 + (level - 0.25) * 0.25) / level;
  for (int pass = 0; pass < 400; ++pass) {
    // A sine's peak is sqrt(2) times its RMS, so the detector sees the level the target was
    // computed for.
    std::vector<float> block = Sine(rms * std::sqrt(2.0f), uint64_t(pass) * kN, 2);
    dsp_kernel_update_17(k, block.data(), Context(), 0);
    // Checked on every pass: the gain has to come down to the target without dipping more than 0.1
    // dB below it.
    ASSERT_GE(Db(k->gain), Db(target) - 0.1) << pass;
  }
  EXPECT_NEAR(Db(k->gain), Db(target), 0.1);
}

TEST(Compressor, SlopeZeroStopsExactlyAtThresholdOverLevel) {
  KernelStorage s;
  CompressorKernel* k = dsp_kernel_init_17(s.get(), 0, 1);
  k->threshold = 0.1f;
  k->slope = 0.0f;
  k->attack_time = 0.1f;  // steps of a few hundredths: the last one lands on the target
  for (int pass = 0; pass < 600; ++pass) {
    std::vector<float> block = Block(1, 0.8f);
    dsp_kernel_update_17(k, block.data(), Context(), 0);
  }
  // With slope 0 the target is threshold / level, about 0.1 / 0.8 = 0.125. The comparison uses the
  // kernel's own measured level, and it can be exact because the last step lands on the target
  // instead of stepping across it.
  EXPECT_EQ(k->gain, k->threshold / k->level);
}

TEST(Compressor, BelowThresholdTheGainRisesByTheReleaseStep) {
  KernelStorage s;
  CompressorKernel* k = dsp_kernel_init_17(s.get(), 0, 1);
  k->gain = 0.5f;
  k->release_time = 0.2f;
  std::vector<float> block = Block(1, 0.01f);
  dsp_kernel_update_17(k, block.data(), Context(), 0);
  // One pass moves the gain by a fixed step: the full range of 1.0 times v_step_17, divided by the
  // release time in units of v_rate_17.
  EXPECT_EQ(k->gain, 0.5f + 1.0f * v_step_17 / (0.2f * v_rate_17));
  // The gain from before the pass is kept alongside the new one.
  EXPECT_EQ(k->previous_gain, 0.5f);
  for (int pass = 0; pass < 100; ++pass) dsp_kernel_update_17(k, block.data(), Context(), 0);
  EXPECT_EQ(k->gain, 1.0f);  // never past the target
}

TEST(Compressor, BypassLeavesBlockAndKernelUntouched) {
  KernelStorage s;
  CompressorKernel* k = dsp_kernel_init_17(s.get(), 0, 1);
  uint8_t before[sizeof s.bytes];
  std::memcpy(before, s.bytes, sizeof before);
  std::vector<float> block = Sine(0.9f, 0);
  const std::vector<float> input = block;
  // The bypass switch is global, so it is cleared straight after the call. No ASSERT stands
  // between the two writes, since an early return would leave later tests bypassed.
  v_bypass_17 = 1;
  dsp_kernel_update_17(k, block.data(), Context(), 0);
  v_bypass_17 = 0;
  EXPECT_EQ(block, input);
  // Compares the whole storage, so a detector or gain that moved during bypass would show as well.
  EXPECT_EQ(std::memcmp(before, s.bytes, sizeof before), 0);
}

TEST(Compressor, FirstPassFadesInFromSilenceAndChannelsKeepTheirOwnDetectors) {
  KernelStorage s;
  CompressorKernel* k = dsp_kernel_init_17(s.get(), 0, 2);
  k->makeup_gain = 2.0f;
  std::vector<float> block = Block(2);
  for (uint32_t i = 0; i < kN; ++i) block[i] = 0.5f;  // channel 1 silent
  dsp_kernel_update_17(k, block.data(), Context(), 0);
  // The output gain climbs from 0 toward the makeup gain of 2 across the block: sample 128 is 0.5
  // * 2 * 0.5 = 0.5.
  for (uint32_t n = 0; n < kN; ++n) ASSERT_FLOAT_EQ(block[n], 0.5f * 2.0f * n / 256.0f);
  EXPECT_GT(k->channel_power[0], 0.0f);
  EXPECT_EQ(k->channel_power[1], 0.0f);
  // The kernel was built for two channels, so the third detector slot must stay at zero.
  EXPECT_EQ(k->channel_power[2], 0.0f);
}

TEST(SoftClipper, CurveIsContinuousMonotonicBoundedAndKeepsZero) {
  KernelStorage s;
  SoftClipperKernel* k = dsp_kernel_init_12(s.get(), 0, 1);
  k->drive = k->drive_target = 2.0f;
  k->knee = k->knee_target = 0.6f;
  k->output_gain = k->output_gain_target = 0.8f;
  std::vector<float> block = Block(1);
  // A rising sweep from -4 to 4 that crosses the knee on both sides, in steps of about 0.031.
  for (uint32_t i = 0; i < kN; ++i) block[i] = -4.0f + 8.0f * static_cast<float>(i) / (kN - 1);
  // The sweep misses zero (sample 128 would be about 0.016), so an exact zero is put in. Its
  // neighbours are about -0.016 and 0.047, so the input still rises at every sample.
  block[128] = 0.0f;
  const std::vector<float> input = block;
  dsp_kernel_update_12(k, block.data(), Context(), 0);
  for (uint32_t i = 1; i < kN; ++i) {
    if (input[i] > input[i - 1]) {
      ASSERT_GE(block[i], block[i - 1]) << i;
    }
  }
  for (float v : block) ASSERT_LE(std::fabs(v), 0.8f * C_ceil);
  EXPECT_EQ(block[128], 0.0f);
  // EXPECT_EQ treats -0 and +0 as equal, so the sign bit is checked separately.
  EXPECT_FALSE(std::signbit(block[128]));
  // At the knee (|x| drive = knee) both branches meet.
  std::vector<float> knee = Block(1);
  knee[0] = 0.3f;
  // 0.3 * 2 lands on the knee of 0.6, and the next float above it falls in the curved branch. The
  // two outputs may differ by rounding but not by a step.
  knee[1] = std::nextafter(0.3f, 1.0f);
  dsp_kernel_update_12(k, knee.data(), Context(), 0);
  EXPECT_NEAR(knee[0], knee[1], 1e-6f);
  EXPECT_NEAR(knee[0], 0.6f * 0.8f * C_ceil, 1e-6f);
}

TEST(SoftClipper, TargetsGlideAcrossOneRunThenHold) {
  KernelStorage s;
  SoftClipperKernel* k = dsp_kernel_init_12(s.get(), 0, 2);
  std::vector<float> block = Block(2, 0.1f);  // below every knee on the way
  dsp_kernel_update_12(k, block.data(), Context(), 0);
  // From zero toward one: drive n/256 and gain n/256, so the sample is 0.1 (n/256)^2.
  for (uint32_t c = 0; c < 2; ++c) {
    // Both channels must see the same glide. If it advanced once per channel instead of once per
    // run, channel 1 would not start at zero.
    EXPECT_EQ(block[c * kN], 0.0f);
    EXPECT_NEAR(block[c * kN + 128], 0.1f * 0.25f, 1e-6f);
  }
  block = Block(2, 0.1f);
  dsp_kernel_update_12(k, block.data(), Context(), 0);
  // Drive and output gain have both reached 1, and 0.1 lies below the knee, so the block passes
  // unchanged.
  for (float v : block) ASSERT_FLOAT_EQ(v, 0.1f);
}

TEST(GainRamp, FirstRunRampsThenTheGainHolds) {
  KernelStorage s;
  GainRampKernel* k = dsp_kernel_init_0(s.get(), 0, 1);
  std::vector<float> block = Block(1, 1.0f);
  dsp_kernel_process_0(k, block.data());
  // Exact comparison is possible because n / 256 has no rounding error in a float.
  for (uint32_t n = 0; n < kN; ++n) ASSERT_EQ(block[n], static_cast<float>(n) / 256.0f);
  EXPECT_EQ(k->current_gain, 1.0f);
  k->target_gain = 0.5f;
  block = Block(1, 1.0f);
  dsp_kernel_process_0(k, block.data());
  EXPECT_EQ(block[0], 1.0f);
  // The ramp reaches its target at the start of the next block, not on its own last sample: 1 -
  // 255 * 0.5 / 256 = 0.50195.
  EXPECT_EQ(block[255], 1.0f - 255.0f * 0.5f / 256.0f);
  block = Block(1, 1.0f);
  dsp_kernel_process_0(k, block.data());
  for (float v : block) ASSERT_EQ(v, 0.5f);
}

TEST(GainRamp, AChangeTakenBackBeforeTheNextRunDoesNotRamp) {
  KernelStorage s;
  GainRampKernel* k = dsp_kernel_init_0(s.get(), 0, 1);
  k->target_gain = k->current_gain = 0.7f;
  // The kernel compares target and current gain when it runs, so a value written and replaced
  // between two runs leaves no trace.
  k->target_gain = 0.2f;
  k->target_gain = 0.7f;
  std::vector<float> block = Block(1, 1.0f);
  dsp_kernel_process_0(k, block.data());
  for (float v : block) ASSERT_EQ(v, 0.7f);
}

}  // namespace
}  // namespace title::kernels::test
