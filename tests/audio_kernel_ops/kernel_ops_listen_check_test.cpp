// The kernel-backed ops' listen check: content/audio/graphs/demo_kernel_ops.txt over the kernel
// demo set, rendered offline as `audio_render --image=... --dataset=...` renders it. Each chain
// is compared with its dry reference: the low-passes take the high tone away and keep the low
// one, the saturator bounds the peak, the compressor lowers a loud tone and leaves a soft one,
// the delay line's echo comes exactly 18 blocks after the dry beep; two runs are identical.
// Also: the listing names every field, and faults in the text form name the record.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "tests/audio/support/demo_image.h"
#include "tests/audio/support/signal_measures.h"
#include "tests/support/e2e.h"
#include "tools/aobjc/aobjc.h"
#include "tools/audio_render/audio_render.h"
#include "tools/samplec/samplec.h"

namespace prismora::audio_render {
namespace {

using prismora::test::Peak;
using prismora::test::Rms;
using prismora::test::StereoChannel;

constexpr double kRate = 48000.0;

// Cue times; every entry plays for 1 s (the beep 0.3 s).
constexpr double kPair = 0.1, kLowPass = 1.3, kPole = 2.5, kLoud = 3.7, kSat = 4.9, kComp = 6.1,
                 kSoft = 7.3, kStill = 8.5, kEcho = 9.7, kShelfFirst = 10.9,
                 kShelfSecond = 12.1, kShelfClip = 13.3;

// The steady middle of a one-second entry started at t.
std::vector<float> Steady(const std::vector<float>& frames, double t) {
  return StereoChannel(frames, 0, t + 0.3, 0.5);
}

// The amplitude of one frequency (Goertzel).
double Amplitude(const std::vector<float>& x, double hz) {
  const double w = 2.0 * std::numbers::pi * hz / kRate;
  double s1 = 0.0, s2 = 0.0;
  for (float v : x) {
    const double s = v + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
  return 2.0 * std::sqrt(std::fmax(power, 0.0)) / static_cast<double>(x.size());
}
// The first frame from `from` seconds on whose magnitude passes the threshold; -1 for none.
long Onset(const std::vector<float>& frames, int channel, double from, double threshold) {
  const size_t first = 2 * static_cast<size_t>(from * kRate) + static_cast<size_t>(channel);
  for (size_t i = first; i < frames.size(); i += 2) {
    if (std::fabs(frames[i]) > threshold) return static_cast<long>(i / 2);
  }
  return -1;
}

TEST(KernelOpsListenCheck, EveryChainDoesWhatItsKernelPromises) {
  test::TempDir dir;
  ASSERT_EQ(BuildDemoImage(dir.path(), "kernel_demo.txt", "demo_kernel_ops.txt", "kernels.aobj"),
            "");
  std::string error;

  auto at = [](const char* cue, double t) { return "--cue=" + std::string(cue) + "@" + std::to_string(t); };
  std::vector<std::string> args = {"--image=" + (dir / "kernels.aobj").string(),
                                   "--dataset=" + (dir / "data").string(),
                                   "--out=x.wav",
                                   "--seconds=14.5",
                                   at("pair", kPair),
                                   at("lp", kLowPass),
                                   at("pole", kPole),
                                   at("loud", kLoud),
                                   at("sat", kSat),
                                   at("comp", kComp),
                                   at("soft", kSoft),
                                   at("still", kStill),
                                   at("echo", kEcho),
                                   at("first", kShelfFirst),
                                   at("second", kShelfSecond),
                                   at("shelf", kShelfClip)};
  Options options;
  const std::vector<float> frames = RenderArgs(args, &options, &error);
  ASSERT_FALSE(frames.empty()) << error;

  const std::vector<float> pair = Steady(frames, kPair);
  ASSERT_GT(Amplitude(pair, 6000), 0.01) << "the dry pair sounds";
  for (double t : {kLowPass, kPole}) {
    const std::vector<float> filtered = Steady(frames, t);
    const double high = Amplitude(filtered, 6000) / Amplitude(pair, 6000);
    const double low = Amplitude(filtered, 200) / Amplitude(pair, 200);
    EXPECT_LT(high, t == kLowPass ? 0.05 : 0.25) << "the low-pass at " << t << " s lowers 6 kHz";
    EXPECT_NEAR(low, 1.0, 0.1) << "and keeps 200 Hz";
  }

  const std::vector<float> loud = Steady(frames, kLoud);
  ASSERT_GT(Peak(loud), 0.05) << "the dry loud tone sounds";
  // 0.8 in; the curve stays below 1, times the output factor 0.25, whatever the drive.
  const double scale = Peak(loud) / 0.8;
  const double saturated = Peak(Steady(frames, kSat));
  EXPECT_LE(saturated, 0.25 * scale * 1.001) << "the saturator bounds the peak";
  EXPECT_GT(saturated, 0.2 * scale) << "and still sounds";

  // Detected 0.57 RMS above a 0.1 threshold, a quarter of the excess kept: gain near 0.38.
  const double squeezed = Rms(Steady(frames, kComp)) / Rms(loud);
  EXPECT_LT(squeezed, 0.5) << "the compressor lowers the loud tone";
  EXPECT_GT(squeezed, 0.25);
  EXPECT_NEAR(Rms(Steady(frames, kStill)) / Rms(Steady(frames, kSoft)), 1.0, 0.05)
      << "and leaves a tone below its threshold alone";

  const long dry = Onset(frames, 0, kEcho, 0.01);
  // Half the beep is sent into the line: its echo is the dry beep at half the amplitude.
  const long echo = Onset(frames, 1, kEcho, 0.005);
  ASSERT_GT(dry, 0) << "the beep sounds on the left";
  ASSERT_GT(echo, 0) << "and its echo on the right";
  EXPECT_EQ(echo - dry, 18 * 256) << "the echo comes 0.1 s later, in whole blocks";
  EXPECT_LT(Peak(StereoChannel(frames, 1, kEcho, 0.05)), 1e-6) << "nothing dry on the right";

  // The shelf saturator runs its three kernels: each shelf takes the low tone down (a shelf
  // gain of a quarter is 1/16 below the corner: the kernel's gain is the square root of the
  // band's) and leaves the high one, and the clipper between them bounds a loud tone.
  for (double t : {kShelfFirst, kShelfSecond}) {
    const std::vector<float> shelved = Steady(frames, t);
    EXPECT_NEAR(Amplitude(shelved, 200) / Amplitude(pair, 200), 0.0625, 0.015)
        << "the shelf at " << t << " s lowers 200 Hz";
    EXPECT_NEAR(Amplitude(shelved, 6000) / Amplitude(pair, 6000), 1.0, 0.1)
        << "and keeps 6 kHz";
  }
  const double clipped = Peak(Steady(frames, kShelfClip));
  EXPECT_LE(clipped, 0.25 * scale * 1.001) << "the shelf saturator's clipper bounds the peak";
  EXPECT_GT(clipped, 0.2 * scale) << "and still sounds";

  EXPECT_EQ(RenderOffline(options), frames) << "two runs give the same samples";
}

TEST(KernelOpsListenCheck, TheListingWritesEveryFieldByItsKeyword) {
  const aobjc::Result image =
      aobjc::Assemble({{"demo_kernel_ops.txt", DemoGraphText("demo_kernel_ops.txt")}});
  ASSERT_TRUE(image.errors.empty()) << image.errors.front();
  const aobjc::Listing listing = aobjc::Disassemble(image.image, "demo_kernel_ops.aobj");
  ASSERT_TRUE(listing.error.empty()) << listing.error;
  for (const char* text :
       {"delay1 echo_line max 0.5 delay ", " feedback 0.5 wet 1 dry 0",
        "lowpass1 band freq 1000 exponent 0 scale 1 shape 0 level 0 gain 1 limit 1",
        "saturator1 clip drive 20 knee 0.200000003 argument 0 factor 0.25",
        "onepole_lowpass1 one_pole cutoff 1000 exponent 0 scale 1 level 0 gain 1",
        "compressor1 squeeze attack ", " slope 0.25 gain 1", "dest echo_line",
        "shelf_saturator1 shelf_first level1 0 gain1 0.25 freq 1000 slope 1 level2 0 gain2 1"}) {
    EXPECT_NE(listing.text.find(text), std::string::npos) << text << "\n" << listing.text;
  }
}

TEST(KernelOpsListenCheck, FaultsInKernelRecordsNameTheRecord) {
  ExpectRecordFaults({
      {"gain g gain nowhere", "unknown reference 'nowhere'"},
      {"delay1 d delay 0.1 feedback 0 wet 1 dry 1", "missing field 'max'"},
      {"compressor1 comp attack 0 release 0 threshold inf slope 1 gain 1", "non-finite"},
      {"lowpass1 l freq 1000 exponent 0 scale 1 shape 0 level 0 gain 1", "missing field 'limit'"},
      {"saturator1 s drive 0 knee 1 argument 0 factor 1 loud 2", "unknown field 'loud'"},
  });
}

}  // namespace
}  // namespace prismora::audio_render
