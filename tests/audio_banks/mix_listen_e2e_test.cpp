// The game's mix as a player hears it: a scripted mode-0 game in the world harness (null graphics
// device, pacing off, the virtual clock) with its audio captured in lockstep with the frames. Over
// a minute of play (circling, steady fire, bombs, deaths and respawns) the mix holds its loudness
// in every 10-second window, never reaches clipping, is stereo, and the game ended by the
// game-over command plays its end sounds. Two runs of the timeline capture the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/audio_banks/stereo_frames.h"
#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

// The timeline: Start claims the game at frame 60; the command ends it at frame 4020 (67 s);
// the run ends after the end sounds have played out in the game-over hold.
constexpr int kCommandFrame = 4020;
constexpr int kExitFrame = 4300;
constexpr double kPlayFrom = 62.0 / 60.0;
constexpr double kPlayTo = kCommandFrame / 60.0;
constexpr double kWindow = 10.0;

double Db(double x) { return 20.0 * std::log10(std::fmax(x, 1e-12)); }

using Capture = StereoFrames;

// The data chunk of a 16-bit stereo WAV the capture writes; empty when it is not one.
Capture ReadCapture(const std::string& bytes) {
  Capture c;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return c;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      c.frames.resize(count);
      for (size_t i = 0; i < count; ++i) {
        int16_t v = 0;
        std::memcpy(&v, bytes.data() + at + 8 + 2 * i, 2);
        c.frames[i] = static_cast<float>(v) / 32768.0f;
      }
      return c;
    }
    at += 8 + size + (size & 1);
  }
  return c;
}

RunResult RunListenGame(const std::filesystem::path& wav) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  // A hang guard sized for the ci build; unoptimised builds take their work factor longer.
  options.timeout = std::chrono::seconds(600) * kBuildWorkFactor;
  options.args = {"--gpu_plugin=",
                  "--frame_pacing=false",
                  "--virtual_clock=true",
                  "--log_level=debug",
                  "--input_replay=" + std::string(PRISMORA_TEST_DATA_DIR) +
                      "/audio_banks/fixtures/listen-mode0.txt",
                  "--run_command=player_cmd_game_over@" + std::to_string(kCommandFrame),
                  "--exit_after_frames=" + std::to_string(kExitFrame),
                  "--audio_capture_wav=" + wav.string()};
  RunResult result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  return result;
}

TEST(MixListen, AMinuteOfPlayIsLevelStereoUnclippedAndEndsWithItsEndSounds) {
  TempDir dir;
  const RunResult first = RunListenGame(dir / "first.wav");
  const RunResult second = RunListenGame(dir / "second.wav");
  ASSERT_TRUE(first.LogHas("rendered in lockstep with the frames")) << first.Describe();
  const std::string bytes = ReadFile(dir / "first.wav");
  EXPECT_TRUE(bytes == ReadFile(dir / "second.wav")) << "two runs of one timeline differ";
  const Capture c = ReadCapture(bytes);
  // 800 samples a frame, in whole passes of 256: the run's last pass is due at its last frame.
  ASSERT_EQ(c.frames.size() / 2, static_cast<size_t>(kExitFrame * 800 / 256 * 256));

  // Loudness: every 10-second window of play (a second apart) within -23 to -17 dBFS.
  for (double from = kPlayFrom; from + kWindow <= kPlayTo; from += 1.0) {
    const double level = Db(c.Rms(from, kWindow));
    EXPECT_GE(level, -23.0) << "window from " << from << " s";
    EXPECT_LE(level, -17.0) << "window from " << from << " s";
  }
  // Peaks below -1 dBFS, and the stereo field used: side energy within 20 dB of the middle's.
  float peak = 0.0f;
  for (float v : c.frames) peak = std::fmax(peak, std::fabs(v));
  EXPECT_LT(Db(peak), -1.0);
  EXPECT_GE(c.SideOverMidDb(), -20.0) << "the mix is all but mono";

  // The game-over command plays both end sounds, and they are heard over the hold.
  EXPECT_TRUE(first.LogHas("frame " + std::to_string(kCommandFrame) + ": end sequence"))
      << first.Describe();
  // Nothing else in the run plays cues 1 and 37.
  for (const char* cue : {"] cue 1\n", "] cue 37\n"}) {
    EXPECT_NE(first.log.find(cue), std::string::npos) << cue << first.Describe();
  }
  EXPECT_GT(Db(c.Rms(kCommandFrame / 60.0, 1.0)), -30.0) << "the end sounds are silent";
}

}  // namespace
}  // namespace prismora::test
