// The sample sets' listen check: the demo set compiled by samplec and played by audio_render
// gives alike chords from every kind, a theme that loops without a click, and the same samples
// on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/audio/support/signal_measures.h"
#include "tests/support/e2e.h"
#include "tools/audio_render/audio_render.h"
#include "tools/samplec/samplec.h"

namespace prismora::audio_render {
namespace {

using prismora::test::SnrDb;

// Frames per second of the rendered output, used to turn times into frame indices.
constexpr size_t kRate = 48000;

// The left channel of a stretch.
std::vector<float> Left(const std::vector<float>& frames, double from, double seconds) {
  return prismora::test::StereoChannel(frames, 0, from, seconds);
}

// Plays the PCM chord at 0 s, the ADPCM chord at 2 s and the theme at 4 s in a single render, then
// measures each in its own stretch.
TEST(SampleListenCheck, DemoChordsMatchAndTheThemeLoopsCleanly) {
  test::TempDir dir;
  std::string error;
  ASSERT_TRUE(samplec::CompileSets({std::string(PRISMORA_SOURCE_DIR) + "/content/audio/samples/demo.txt"},
                                   (dir / "out").string(), &error))
      << error;
  Options options;
  options.out = "unused.wav";
  // Set before the parse, because the arguments carry --play without --dataset, which would
  // otherwise be refused.
  options.dataset = (dir / "out").string();
  // The count of 3 is the program name plus two options, and an empty string means they were
  // accepted.
  ASSERT_EQ(ParseOptions(3, std::vector<char*>{const_cast<char*>("audio_render"),
                                                const_cast<char*>("--play=demo:chord_pcm@0,chord_adpcm@2,theme@4"),
                                                const_cast<char*>("--out=x.wav")}
                                .data(),
                         &options),
            "");
  options.seconds = 9.0;
  const std::vector<float> frames = RenderOffline(options, &error);
  ASSERT_FALSE(frames.empty()) << error;

  // Both chords start on the same pass boundary after their start time.
  const std::vector<float> pcm = Left(frames, 0.1, 1.3), adpcm = Left(frames, 2.1, 1.3);
  // 20 dB allows the ADPCM error a hundredth of the signal's power.
  EXPECT_GE(SnrDb(pcm, adpcm), 20.0) << "the ADPCM chord is the PCM chord";
  double energy = 0.0;
  for (float s : pcm) energy += double{s} * s;
  // Mean square, so the limit is an RMS level of 0.01; it keeps two silent chords from passing as
  // alike.
  EXPECT_GT(energy / pcm.size(), 1e-4) << "the chord sounds";

  // The theme: its loop seams (every 2 s from its start) step no further than its own waves.
  const std::vector<float> theme = Left(frames, 4.2, 4.7);
  float largest = 0.0f;
  for (size_t i = 1; i < theme.size(); ++i) largest = std::fmax(largest, std::fabs(theme[i] - theme[i - 1]));
  // Ends at 5.7 s, before the first seam, so its largest step is the wave's own. A seam may exceed
  // it by half before it counts as a click.
  const std::vector<float> body = Left(frames, 4.2, 1.5);
  float body_step = 0.0f;
  for (size_t i = 1; i < body.size(); ++i) body_step = std::fmax(body_step, std::fabs(body[i] - body[i - 1]));
  EXPECT_LE(largest, body_step * 1.5f) << "a click at a loop seam";

  EXPECT_EQ(RenderOffline(options), frames) << "two runs give the same samples";
}

TEST(SampleListenCheck, PlayOptionsAreChecked) {
  struct Case {
    std::vector<std::string> args;
    const char* fault;
  } cases[] = {
      {{"--out=x.wav", "--play=demo:a@0"}, "--play needs --dataset"},
      {{"--out=x.wav", "--dataset=d", "--play=a@0"}, "--play is SET:ENTRY@T"},
      {{"--out=x.wav", "--dataset=d", "--play=demo:a"}, "--play is SET:ENTRY@T"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("audio_render")};
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    Options options;
    // rfind at position 0 tests for a prefix, so the message may go on after the part given here.
    EXPECT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), &options).rfind(c.fault, 0), 0u)
        << c.args.back();
  }
}

TEST(SampleListenCheck, AMissingEntryIsAFaultNamingIt) {
  test::TempDir dir;
  std::string error;
  ASSERT_TRUE(samplec::CompileSets({std::string(PRISMORA_SOURCE_DIR) + "/content/audio/samples/demo.txt"},
                                   (dir / "out").string(), &error));
  Options options;
  options.out = "unused.wav";
  options.dataset = (dir / "out").string();
  // Added directly, past the option parser, so the fault has to come from the render, which
  // returns no frames and fills `error`.
  options.plays.push_back({"demo", "absent", 0.0});
  options.seconds = 0.1;
  EXPECT_TRUE(RenderOffline(options, &error).empty());
  EXPECT_EQ(error.rfind("--play demo:absent: cannot be played", 0), 0u) << error;
}

// The demo set compiled streamed: every kind plays from the streamer's worker and sounds exactly
// as from memory, a fixed number of ticks later (the first read's round trip).
TEST(SampleListenCheck, AStreamedDemoSetSoundsAsTheSetInMemory) {
  test::TempDir dir;
  std::string text = test::ReadFile(std::string(PRISMORA_SOURCE_DIR) + "/content/audio/samples/demo.txt");
  const size_t set = text.find("set demo\n");
  // Without this check a changed demo file would make the replace below throw.
  ASSERT_NE(set, std::string::npos);
  // 9 is the length of the text found, its line end included.
  text.replace(set, 9, "set demo streamed\n");
  test::WriteFile(dir / "demo.txt", text);
  std::string error;
  ASSERT_TRUE(samplec::CompileSets({(dir / "demo.txt").string()}, (dir / "streamed").string(), &error))
      << error;
  // Both sets are called demo, so each needs its own output directory.
  ASSERT_TRUE(samplec::CompileSets({std::string(PRISMORA_SOURCE_DIR) + "/content/audio/samples/demo.txt"},
                                   (dir / "memory").string(), &error))
      << error;
  Options options;
  options.out = "unused.wav";
  options.seconds = 9.0;
  // The starts are 2 s apart and the windows below end before the next one, so each stretch holds
  // one sound.
  for (const auto& [entry, at] : {std::pair{"chord_pcm", 0.0}, {"chord_adpcm", 2.0},
                                  {"chord_opus", 4.0}, {"theme", 6.0}}) {
    options.plays.push_back({"demo", entry, at});
  }
  options.dataset = (dir / "memory").string();
  const std::vector<float> memory = RenderOffline(options, &error);
  ASSERT_FALSE(memory.empty()) << error;
  options.dataset = (dir / "streamed").string();
  const std::vector<float> streamed = RenderOffline(options, &error);
  // Also guards the windows below, which index the frames without a range check.
  ASSERT_EQ(streamed.size(), memory.size()) << error;

  // Left channel frames [first, first + count).
  auto window = [](const std::vector<float>& frames, size_t first, size_t count) {
    std::vector<float> out;
    for (size_t i = first; i < first + count; ++i) out.push_back(frames[2 * i]);
    return out;
  };
  // One tick of the engine, about 5.3 ms at this rate.
  constexpr size_t kTickFrames = 256;
  for (const auto& [what, at, seconds] :
       {std::tuple{"pcm chord", 0.0, 1.6}, {"adpcm chord", 2.0, 1.6}, {"opus chord", 4.0, 1.6},
        {"theme, over its loop seam", 6.0, 2.5}}) {
    SCOPED_TRACE(what);
    // Starts a tenth of a second in, past the onset: for the ADPCM chord that is 96000 + 4800 =
    // frame 100800.
    const size_t first = static_cast<size_t>(at * kRate) + kRate / 10;
    const size_t count = static_cast<size_t>(seconds * kRate);
    const std::vector<float> heard = window(memory, first, count);
    // Tries delays of 0 to 4 ticks and stops at the first exact match; with none it ends at 5 and
    // the check fails. A silent stretch would match at 0 and fail as well. The furthest window
    // ends at 8.6 s plus 1024 frames, inside the 9 s rendered.
    size_t late = 0;
    while (late <= 4 && window(streamed, first + late * kTickFrames, count) != heard) ++late;
    EXPECT_EQ(late, 2u) << "the same samples, two ticks later: the first read's round trip";
  }
  // The options still name the streamed set, so this repeats the run that depends on the worker.
  EXPECT_EQ(RenderOffline(options), streamed) << "two runs give the same samples";
}

}  // namespace
}  // namespace prismora::audio_render
