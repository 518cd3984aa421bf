// The orderly stop of a running game: every thread of the title (particle workers, audio output
// and streamer, online task workers, the music poll) is joined within the stop's grace time, so
// the host never reports one still running when the window closes.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "tests/support/e2e.h"

namespace {

using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

TEST(OrderlyStop, ClosingTheWindowInAGameJoinsEveryThreadOfTheTitle) {
  TempDir root;
  RunOptions options;
  // Frame 300 is a second into mode 0 (the game starts at about frame 205): every thread runs.
  options.args = {"--frame_pacing=false", "--virtual_clock=true", "--gpu_plugin=",
                  "--input_replay=" PRISMORA_TEST_DATA_DIR "/e2e/main-road-mode0.txt",
                  "--exit_after_frames=300", "--log_level=debug",
                  "--user_data_root=" + root.path().string()};
  const auto run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  ASSERT_TRUE(run.LogHas("game start: mode 0")) << run.Describe();
  EXPECT_FALSE(run.LogHas("still running")) << run.Describe();
  // The title's last steps ran to their end before the host went on to its exit.
  EXPECT_TRUE(run.LogHas("Shutdown: particle workers joined")) << run.Describe();
  EXPECT_TRUE(run.LogHas("Shutdown: audio threads joined")) << run.Describe();
}

// A kill a second into play (SIGKILL: nothing runs on the way out) leaves in the log the lines
// of the second before it. The kill comes as soon as frame 301 is seen presented, so the line
// the command logged at frame 300 is among the last the program wrote (at the default level a
// game logs a line every few seconds, far below what a buffer would hold back).
TEST(OrderlyStop, AKillInAGameLeavesTheLastLinesInTheLog) {
  TempDir root;
  const std::string digests = (root.path() / "digests.txt").string();
  RunOptions options;
  options.args = {"--frame_pacing=false", "--virtual_clock=true", "--gpu_plugin=",
                  "--input_replay=" PRISMORA_TEST_DATA_DIR "/e2e/main-road-mode0.txt",
                  "--exit_after_frames=100000", "--gpu_frame_digest_file=" + digests,
                  "--run_command=player_cmd_extra_life@300",
                  "--user_data_root=" + root.path().string()};
  options.kill_when = [&] {
    std::ifstream in(digests);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines >= 301;
  };
  const auto run = RunProgram(options);
  ASSERT_EQ(run.signal, SIGKILL) << run.Describe();
  EXPECT_TRUE(run.LogHas("run_command: ran player_cmd_extra_life@300")) << run.Describe();
}

// A program started with SIGINT ignored (a shell's background job) leaves it ignored: the
// terminal's Ctrl-C is not meant for it. SIGTERM stays its stop request either way. Read from
// /proc once the game has presented frames, so every handler of the run is in place.
TEST(OrderlyStop, ASigintTheParentIgnoredStaysIgnored) {
  struct Seen {
    bool read = false;
    bool sigint_ignored = false;
    bool sigint_caught = false;
    bool sigterm_caught = false;
  };
  for (const bool parent_ignores : {false, true}) {
    SCOPED_TRACE(parent_ignores ? "started with SIGINT ignored" : "started with SIGINT default");
    TempDir root;
    const std::string digests = (root.path() / "digests.txt").string();
    RunOptions options;
    options.args = {"--frame_pacing=false", "--virtual_clock=true", "--gpu_plugin=",
                    "--exit_after_frames=100000", "--gpu_frame_digest_file=" + digests,
                    "--user_data_root=" + root.path().string()};
    if (parent_ignores) options.ignored_signals = {SIGINT};
    Seen seen;
    options.look_while_running = [&](pid_t pid) {
      size_t lines = 0;
      std::ifstream in(digests);
      for (std::string line; std::getline(in, line);) ++lines;
      if (lines < 30) return false;
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      const auto bit = [](const std::string& mask, int signal_number) {
        return ((std::stoull(mask, nullptr, 16) >> (signal_number - 1)) & 1) != 0;
      };
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0) seen.sigint_ignored = bit(line.substr(7), SIGINT);
        if (line.rfind("SigCgt:", 0) == 0) {
          seen.sigint_caught = bit(line.substr(7), SIGINT);
          seen.sigterm_caught = bit(line.substr(7), SIGTERM);
          seen.read = true;
        }
      }
      return true;
    };
    options.kill_when = [&] { return seen.read; };
    const auto run = RunProgram(options);
    ASSERT_EQ(run.signal, SIGKILL) << run.Describe();
    ASSERT_TRUE(seen.read) << run.Describe();
    EXPECT_EQ(seen.sigint_ignored, parent_ignores);
    EXPECT_EQ(seen.sigint_caught, !parent_ignores);
    EXPECT_TRUE(seen.sigterm_caught);
  }
}

}  // namespace
