// The replay flag on the real program.
#include <gtest/gtest.h>

#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

TEST(ReplayProgram, AMalformedTimelineStopsTheStartWithFileAndLine) {
  TempDir dir;
  const auto timeline = dir / "pads.txt";
  WriteFile(timeline, "# frame pad buttons lx ly rx ry lt rt connected\n1 0 - 0 0 0 0 0 0 1\n9 0 JUMP 0 0 0 0 0 0 1\n");
  RunOptions options;
  options.args = {"--input_replay=" + timeline.string(), "--exit_after_frames=5", "--frame_pacing=false"};
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  EXPECT_TRUE(run.LogHas(timeline.string() + ":3: unknown button 'JUMP'")) << run.Describe();
}

TEST(ReplayProgram, AGoodTimelineRunsTheGame) {
  TempDir dir;
  const auto timeline = dir / "pads.txt";
  WriteFile(timeline, "1 0 START 0 0 0 0 0 0 1\n2 0 - 0 0 0 0 0 0 1\n");
  RunOptions options;
  // The replay is the point, not the picture: the null device spares the software rendering.
  options.args = {"--input_replay=" + timeline.string(), "--exit_after_frames=5", "--frame_pacing=false",
                  "--virtual_clock", "--gpu_plugin="};
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("Pads replay the input timeline")) << run.Describe();
}

}  // namespace
}  // namespace prismora::test
