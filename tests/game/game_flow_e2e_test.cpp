// A mode-0 game in the world harness, headless with the virtual clock and a replayed pad: the
// "game" trace shows the claim, the start, the join and the game seconds; two runs trace the same
// and draw the same frames;
// pulling out the pad pauses the game without the pause cue; a whole game runs to its time limit
// (the end cues, the hold, the results step) and back to the front end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_digests.h"

namespace {

using prismora::test::LogTrace;
using prismora::test::ReadFrameDigests;
using prismora::test::ReplayOptions;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TraceHas;
using prismora::test::SameFrameDigests;
using prismora::test::TempDir;

using prismora::test::kWholeGameCpuLimit;
using prismora::test::kWholeGameHangLimit;

// `extra`: flags after the usual ones. cpu_limit: none, or the processor time the run may use.
RunResult RunGame(const std::string& timeline, int frames, std::chrono::seconds timeout,
                  const std::vector<std::string>& extra = {},
                  std::optional<std::chrono::milliseconds> cpu_limit = std::nullopt) {
  RunOptions options = ReplayOptions(
      {.program = WORLD_HARNESS_EXE,
       .timeline = std::string(PRISMORA_TEST_DATA_DIR) + "/game/fixtures/" + timeline,
       .frames = frames,
       .log_level = "trace",
       .extra = extra});
  options.timeout = timeout;
  options.cpu_limit = cpu_limit;
  RunResult result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  return result;
}

// The "game" and "cue" lines of the log without their time stamps and thread ids.
std::vector<std::string> GameTrace(const std::string& log) {
  return LogTrace(log, {"game", "cue"});
}

TEST(GameFlowE2e, AClaimedGameTracesTheSameTwiceAndALostPadPausesWithoutTheCue) {
  // Past the unplugged pad's pause at frame 600.
  constexpr int kFrames = 660;
  // A hang guard sized for the ci build; unoptimised builds take their work factor longer.
  constexpr auto kHangLimit = std::chrono::seconds(280) * prismora::test::kBuildWorkFactor;
  TempDir dir;
  const std::filesystem::path digests[2] = {dir / "first.txt", dir / "second.txt"};
  const RunResult first = RunGame("claim-mode0-unplug.txt", kFrames, kHangLimit,
                                  {"--gpu_frame_digest_file=" + digests[0].string()});
  const RunResult second = RunGame("claim-mode0-unplug.txt", kFrames, kHangLimit,
                                   {"--gpu_frame_digest_file=" + digests[1].string()});
  const std::vector<std::string> trace = GameTrace(first.log);
  EXPECT_EQ(trace, GameTrace(second.log)) << "two runs traced differently";
  EXPECT_TRUE(SameFrameDigests(ReadFrameDigests(digests[0]), ReadFrameDigests(digests[1]),
                                    kFrames))
      << "two runs drew differently";
  EXPECT_TRUE(TraceHas(trace, "frame 60: state 0 -> 1 (claim)")) << first.log;
  EXPECT_TRUE(TraceHas(trace, "game start: mode 0 (timed), lives 0, bombs 3, time limit 180.00"));
  EXPECT_TRUE(TraceHas(trace, "frame 60: state 1 -> 2 (game start)"));
  EXPECT_TRUE(TraceHas(trace, "frame 60: join slot 0 (side 0, lives 0), cue 3"));
  EXPECT_TRUE(TraceHas(trace, "[cue] [debug] cue 3"));
  EXPECT_TRUE(TraceHas(trace, "second 9: clock 9.000, objects "));
  EXPECT_TRUE(TraceHas(trace, "wave level 2, spent 2, codes [1 22]")) << "the first wave";
  EXPECT_TRUE(TraceHas(trace, "frame 600: state 2 -> 3"));
  EXPECT_FALSE(TraceHas(trace, "cue 24")) << "a lost pad pauses without the pause cue";
}

TEST(GameFlowE2e, AGameRunsToItsTimeLimitAndBackToTheFrontEnd) {
  const RunResult run =
      RunGame("claim-mode0.txt", 11100, kWholeGameHangLimit, {}, kWholeGameCpuLimit);
  EXPECT_FALSE(run.over_cpu_limit) << run.Describe();
  const std::vector<std::string> trace = GameTrace(run.log);
  EXPECT_TRUE(TraceHas(trace, "frame 10859: end sequence (clock 180.000, winner 0)")) << run.log;
  EXPECT_TRUE(TraceHas(trace, "frame 10859: game over hold 3.00 s (reason 2)"));
  EXPECT_TRUE(TraceHas(trace, "state 2 -> 4 (hold ran out)"));
  EXPECT_TRUE(TraceHas(trace, "results step (reason 2): dialog"));
  EXPECT_TRUE(TraceHas(trace, "state 4 -> 0 (results recorded)"));
  EXPECT_TRUE(TraceHas(trace, "[cue] [debug] cue 37"));
}

}  // namespace
