// The pans' listen check: the demo graph of every multi-channel class rendered offline at six
// channels while its angle sweeps the ring (its "sweep" cue at 0 starts a clock, which a folded
// ramp turns into the angle). Each chain plays a tone of its own frequency, so one
// Goertzel filter per channel, over windows of 0.1 s, takes the render apart by class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/audio/support/assembled_image.h"
#include "tests/audio/support/op_registry_guard.h"
#include "tools/audio_render/audio_render.h"

namespace prismora::audio_render::pans_listen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kRate = 48000;
constexpr size_t kWindow = 4800;  // every tone a whole number of cycles
constexpr size_t kChannels = 6;
constexpr double kSeconds = 8.0;
constexpr size_t kWindows = static_cast<size_t>(kSeconds * kRate) / kWindow;
// A set reaches the device at the final mix's half gain; every tone plays at a quarter.
constexpr double kSetGain = 0.5 * 0.25;
// L, R, C, Ls, Rs by angle: slots 0..4 are Ls, L, C, R, Rs.
const char* const kLayout = "-0.6111,-0.1667,0,0.1667,0.6111";
constexpr float kSlotAngles[5] = {-0.6111f, -0.1667f, 0.0f, 0.1667f, 0.6111f};
// Device channel of each speaker slot (five channels fold to 5.1 without the LFE).
constexpr size_t kSlotChannel[5] = {4, 0, 2, 1, 5};
constexpr double kTenthDecibel = 0.1;

std::string AssembledPans() {
  return prismora::test::AssembleToTemporaryImage("content/audio/graphs/demo_pans.txt",
                                                  "demo_pans.aobj");
}

// The amplitude of frequency f in channel c over window w, as a gain of the tone.
class Analysis {
 public:
  explicit Analysis(const std::vector<float>& frames) : frames_(frames) {}
  double Gain(size_t channel, size_t window, double f) const {
    const double w = 2.0 * kPi * f / kRate;
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = window * kWindow; i < (window + 1) * kWindow; ++i) {
      const double s = frames_[i * kChannels + channel] + 2.0 * std::cos(w) * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    const double magnitude = std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2);
    return magnitude / (kWindow / 2.0) / kSetGain;
  }

 private:
  const std::vector<float>& frames_;
};

double Decibels(double power) { return 10.0 * std::log10(power); }
// The swept angle at the middle of a window.
double WindowAngle(size_t w) { return -1.0 + 2.0 * ((w + 0.5) * kWindow / kRate) / kSeconds; }

class PansListenCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Options options;
    options.out = "unused.wav";
    options.seconds = kSeconds;
    options.channels = kChannels;
    test_ops_ = new prismora::test::ScopedTestOps;  // the image plays the test tone
    options.image = AssembledPans();
    options.cues.push_back({"sweep", 0.0});
    ScheduledLayout layout;
    const std::string fault = ParseLayout(kLayout, &layout);
    ASSERT_TRUE(fault.empty()) << fault;
    options.layouts.push_back(layout);
    std::string error;
    frames_ = new std::vector<float>(RenderOffline(options, &error));
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GE(frames_->size(), kWindows * kWindow * kChannels);
    second_run_same_ = RenderOffline(options) == *frames_;
    std::remove(options.image.c_str());
  }
  static void TearDownTestSuite() {
    delete frames_;
    frames_ = nullptr;
    delete test_ops_;
    test_ops_ = nullptr;
  }

  // Over the sweep (the first window holds the gains' first glide): the summed power of the
  // channels at f stays at 1 within a tenth of a decibel, and each speaker slot's channel
  // peaks in the window whose angle is nearest its speaker.
  void ExpectFlatSweepPeakingAtTheSpeakers(double f, const char* what) const {
    const Analysis analysis(*frames_);
    std::vector<double> peak(5, 0.0);
    std::vector<size_t> peak_window(5, 0);
    for (size_t w = 1; w < kWindows; ++w) {
      double power = 0.0;
      for (size_t slot = 0; slot < 5; ++slot) {
        const double g = analysis.Gain(kSlotChannel[slot], w, f);
        power += g * g;
        if (g > peak[slot]) {
          peak[slot] = g;
          peak_window[slot] = w;
        }
      }
      EXPECT_NEAR(Decibels(power), 0.0, kTenthDecibel) << what << " at angle " << WindowAngle(w);
    }
    // A window spans a sweep of 0.025: the peak lies in the window at the speaker or next to
    // it, and holds nearly all of the tone (the gain falls off on both sides within it).
    const double sweep_per_window = 2.0 * (double{kWindow} / kRate) / kSeconds;
    for (size_t slot = 0; slot < 5; ++slot) {
      EXPECT_NEAR(WindowAngle(peak_window[slot]), kSlotAngles[slot], sweep_per_window)
          << what << " slot " << slot;
      EXPECT_GT(peak[slot], 0.9) << what << " slot " << slot;
    }
  }

  static std::vector<float>* frames_;
  static bool second_run_same_;
  static prismora::test::ScopedTestOps* test_ops_;
};

std::vector<float>* PansListenCheck::frames_ = nullptr;
bool PansListenCheck::second_run_same_ = false;
prismora::test::ScopedTestOps* PansListenCheck::test_ops_ = nullptr;

TEST_F(PansListenCheck, TwoRunsGiveTheSameSamplesBelowFullScale) {
  EXPECT_TRUE(second_run_same_);
  float peak = 0.0f;  // a 16-bit WAV of the render clips above full scale
  for (float s : *frames_) peak = std::max(peak, std::fabs(s));
  EXPECT_LT(peak, 1.0f);
}

TEST_F(PansListenCheck, FiveColumnPanSweepsTheRingAtConstantPower) {
  ExpectFlatSweepPeakingAtTheSpeakers(500.0, "pan5");
}

TEST_F(PansListenCheck, SixColumnPanSweepsTheRingWithItsLevelOnTheLowFrequencyChannel) {
  ExpectFlatSweepPeakingAtTheSpeakers(700.0, "pan6");
  const Analysis analysis(*frames_);
  for (size_t w = 1; w < kWindows; ++w) {
    EXPECT_NEAR(Decibels(analysis.Gain(3, w, 700.0) / 0.25), 0.0, kTenthDecibel / 2) << w;
  }
}

TEST_F(PansListenCheck, StereoPanHoldsItsPowerAcrossThePair) {
  const Analysis analysis(*frames_);
  for (size_t w = 1; w < kWindows; ++w) {
    const double l = analysis.Gain(0, w, 900.0), r = analysis.Gain(1, w, 900.0);
    EXPECT_NEAR(Decibels(l * l + r * r), 0.0, kTenthDecibel) << "angle " << WindowAngle(w);
  }
}

TEST_F(PansListenCheck, FixedChainsSoundAsTheirMatricesSay) {
  struct Case {
    const char* what;
    double f;
    size_t channel;
    double gain;
  };
  const Case cases[] = {
      {"dualpan swaps the left tone to the right", 1100.0, 1, 1.0},
      {"xfade folds the pair back to one at half gain", 1300.0, 2, 0.5 * std::sqrt(0.75)},
      {"matrix2x4 and quadsurround put the left on L", 1500.0, 0, std::sqrt(0.35)},
      {"matrix2x4 and quadsurround put the right on R", 1500.0, 1, std::sqrt(0.65)},
      {"diag5, map5to6 and diag6 halve the centre twice", 1700.0, 2, 0.25},
      {"dualsurround puts both rows on the centre", 1900.0, 2, 0.5 * std::sqrt(2.0)},
  };
  const Analysis analysis(*frames_);
  for (const Case& c : cases) {
    for (size_t w : {size_t{2}, kWindows / 2, kWindows - 1}) {
      EXPECT_NEAR(Decibels(analysis.Gain(c.channel, w, c.f) / c.gain), 0.0, kTenthDecibel / 2)
          << c.what << ", window " << w;
    }
  }
  for (size_t channel : {0, 2, 3, 4, 5}) {  // the swapped tone nowhere else
    EXPECT_LT(analysis.Gain(channel, kWindows / 2, 1100.0), 1e-3) << channel;
  }
}

TEST(PansListenOptions, SweepAndLayoutOptionsAreChecked) {
  struct Case {
    const char* arg;
    bool ok;
  };
  const Case cases[] = {
      {"--sweep=angle=-1:1@0:8", true},       {"--sweep=angle=-1:1@0s:8s", true},
      {"--sweep=angle=-1@0:8", false},        {"--sweep=angle=-1:1@8:0", false},
      {"--sweep=-1:1@0:8", false},            {"--layout=-0.5,0,0.5", true},
      {"--layout=-0.5,0,0.5,focus=2,rear=0.5,fold@1", true},
      {"--layout=0.5,0", false},              {"--layout=0,1,2,3,4,5,6,7,8", false},
      {"--layout=0,wide", false},             {"--layout=0,focus=0", false},
      {"--trace=ring5:3,angle", true},        {"--trace=ring5:x", false},
      {"--trace=:1", false},
  };
  for (const Case& c : cases) {
    Options options;
    std::vector<char*> argv = {const_cast<char*>("x"), const_cast<char*>("--out=a.wav"),
                               const_cast<char*>("--image=g.aobj"), const_cast<char*>(c.arg)};
    EXPECT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), &options).empty(), c.ok)
        << c.arg;
  }
}

}  // namespace
}  // namespace prismora::audio_render::pans_listen
