// The compressed voices' listen check: the demo set compiled by samplec and played by
// audio_render, a chord from a compressed entry alike the PCM chord, the looping theme without a
// click at its seams, and the same samples on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/audio/support/signal_measures.h"
#include "tests/support/e2e.h"
#include "tools/audio_render/audio_render.h"
#include "tools/samplec/samplec.h"

namespace prismora::audio_render {
namespace {

// The left channel of a stretch.
std::vector<float> Left(const std::vector<float>& frames, double from, double seconds) {
  return prismora::test::StereoChannel(frames, 0, from, seconds);
}

float LargestStep(const std::vector<float>& s) {
  float largest = 0.0f;
  for (size_t i = 1; i < s.size(); ++i) largest = std::fmax(largest, std::fabs(s[i] - s[i - 1]));
  return largest;
}

// The render's options for a --play list over the sets compiled from `set_file` into DIR/out;
// empty frames (with the fault in *error) when something fails.
std::vector<float> RenderPlays(const test::TempDir& dir, const std::string& set_file,
                               const std::string& plays, double seconds, Options* options,
                               std::string* error) {
  if (!samplec::CompileSets({set_file}, (dir / "out").string(), error)) return {};
  std::string play = "--play=" + plays;
  std::vector<char*> argv{const_cast<char*>("audio_render"), play.data(),
                          const_cast<char*>("--out=x.wav")};
  options->dataset = (dir / "out").string();
  *error = ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
  if (!error->empty()) return {};
  options->seconds = seconds;
  return RenderOffline(*options, error);
}

TEST(VoiceListenCheck, ACompressedChordMatchesThePcmOneAndTheThemeLoopsCleanly) {
  test::TempDir dir;
  std::string error;
  Options options;
  const std::vector<float> frames =
      RenderPlays(dir, std::string(PRISMORA_SOURCE_DIR) + "/content/audio/samples/demo.txt",
                  "demo:chord_pcm@0,chord_opus@2,theme@4", 11.0, &options, &error);
  ASSERT_FALSE(frames.empty()) << error;

  // The chords start on the same pass boundary after their start times; the compressed one
  // is the PCM one within the codec's noise.
  const std::vector<float> pcm = Left(frames, 0.1, 1.3), opus = Left(frames, 2.1, 1.3);
  double signal = 0.0, noise = 0.0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    signal += double{pcm[i]} * pcm[i];
    noise += (double{pcm[i]} - opus[i]) * (double{pcm[i]} - opus[i]);
  }
  EXPECT_GT(signal / pcm.size(), 1e-4) << "the chord sounds";
  EXPECT_GE(10.0 * std::log10(signal / std::fmax(noise, 1e-30)), 20.0)
      << "the compressed chord is the PCM chord";

  // The theme loops every 2 s from its start: over three seams no step is larger than its own
  // waves make (a click would be).
  const std::vector<float> theme = Left(frames, 4.2, 6.7);
  const std::vector<float> body = Left(frames, 4.2, 1.5);
  EXPECT_LE(LargestStep(theme), 1.5f * LargestStep(body)) << "a click at a loop seam";
  double late = 0.0;
  for (float s : Left(frames, 10.0, 0.9)) late += double{s} * s;
  EXPECT_GT(late, 1.0) << "the theme still plays after three loops";

  EXPECT_EQ(RenderOffline(options), frames) << "two runs give the same samples";
}

// The same theme from a streamed set: the voice takes its stream's records in chunks, and the
// stream loops by itself; the seams stay clean and the theme plays on.
TEST(VoiceListenCheck, AStreamedThemeLoopsCleanly) {
  test::TempDir dir;
  test::WriteFile(dir / "streamed.txt",
                  "set streamed streamed\n"
                  "entry theme opus synth \"gain 0.12; sine 220 2; sine 277.5 2; sine 330 2; "
                  "gain 0.04; saw 110 2\" bitrate 96k loop 0 end\n");
  std::string error;
  Options options;
  const std::vector<float> frames = RenderPlays(dir, (dir / "streamed.txt").string(),
                                                "streamed:theme@0", 7.0, &options, &error);
  ASSERT_FALSE(frames.empty()) << error;
  const std::vector<float> theme = Left(frames, 0.2, 6.7);
  EXPECT_LE(LargestStep(theme), 1.5f * LargestStep(Left(frames, 0.2, 1.5)))
      << "a click at a loop seam";
  for (double at : {1.0, 3.0, 5.0, 6.5}) {
    double energy = 0.0;
    for (float s : Left(frames, at, 0.2)) energy += double{s} * s;
    EXPECT_GT(energy, 10.0) << "the theme plays at " << at << " s";
  }
  EXPECT_EQ(RenderOffline(options), frames) << "two runs give the same samples";
}

}  // namespace
}  // namespace prismora::audio_render
