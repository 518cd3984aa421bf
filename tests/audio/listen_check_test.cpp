// The listen check: a 1 kHz test tone rendered offline is a clean, steady sine at the set level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/audio_render/audio_render.h"

namespace prismora::audio_render {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Magnitude of the frequency f in the left channel (Goertzel over the whole signal).
double Magnitude(const std::vector<float>& frames, double f) {
  const double w = 2.0 * kPi * f / 48000.0;
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < frames.size(); i += 2) {
    const double s = frames[i] + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2);
}

TEST(ListenCheck, OneKilohertzToneIsSteadyAtItsLevelAndRepeatable) {
  Options options;
  options.out = "unused.wav";
  options.seconds = 5.0;
  options.tone_hz = 1000.0;
  const std::vector<float> frames = RenderOffline(options);
  ASSERT_GE(frames.size(), size_t{5 * 48000 * 2});

  // The first pass is silence (no frame was ready yet); measure from the second on.
  const size_t skip = 2 * 2 * 256;
  std::vector<float> tone(frames.begin() + skip, frames.end());
  const double bin = 48000.0 / (tone.size() / 2);
  const double at_tone = Magnitude(tone, 1000.0);
  for (double offset : {-5.0, -2.0, 2.0, 5.0}) {
    EXPECT_GT(at_tone, 10 * Magnitude(tone, 1000.0 + offset * bin)) << offset << " bins";
  }
  EXPECT_GT(at_tone, 10 * Magnitude(tone, 500.0));
  EXPECT_GT(at_tone, 10 * Magnitude(tone, 2000.0));

  double sum = 0.0;
  for (float s : tone) sum += double{s} * s;
  const double rms = std::sqrt(sum / tone.size());
  EXPECT_NEAR(20.0 * std::log10(rms / ExpectedToneRms(2)), 0.0, 0.5);

  // No step larger than the sine's own steepest (plus rounding): no click, no gap.
  const double peak = ExpectedToneRms(2) * std::sqrt(2.0);
  const double max_step = peak * 2.0 * kPi * 1000.0 / 48000.0 * 1.01;
  for (size_t i = 2; i < tone.size(); ++i) {
    ASSERT_LE(std::fabs(tone[i] - tone[i - 2]), max_step) << "frame " << i / 2;
  }
  for (size_t i = 0; i < tone.size(); i += 2) ASSERT_EQ(tone[i], tone[i + 1]) << "both sides";

  EXPECT_EQ(RenderOffline(options), frames) << "two runs give the same samples";
}

TEST(ListenCheck, OptionsAreChecked) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{"x", "--out=a.wav", "--seconds=2", "--channels=6", "--test-tone=440"}, true},
      {{"x", "--seconds=2"}, false},
      {{"x", "--out=a.wav", "--channels=4"}, false},
      {{"x", "--out=a.wav", "--test-tone=nan"}, false},
      {{"x", "--out=a.wav", "--bogus"}, false},
      {{"x", "--out=a.wav", "--timing", "--update-trace"}, true},
      {{"x", "--out=a.wav", "--engine-capture=e.wav"}, false},
      {{"x", "--out=a.wav", "--live", "--engine-capture=e.wav"}, true},
  };
  for (const Case& c : cases) {
    Options options;
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), &options).empty(), c.ok)
        << c.args[1];
  }
}

}  // namespace
}  // namespace prismora::audio_render
