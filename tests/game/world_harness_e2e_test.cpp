// The world harness runs the real program with the objects stepping: the Chaser scene appears,
// draws its shapes without falling back, and two runs with the virtual clock draw the same frame.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e.h"

namespace {

using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

std::string RunChaserScene(const TempDir& dir, const std::string& name) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  const auto shots = dir / name;
  options.args = {"--frame_pacing=false", "--virtual_clock=true", "--run_command=scene_chasers",
                  "--screenshot_frames=40", "--exit_after_frames=41",
                  "--screenshot_dir=" + shots.string()};
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas("run_command: ran scene_chasers")) << result.Describe();
  EXPECT_FALSE(result.LogHas("drawn flat")) << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  return ReadFile(shots / "frame-000040.png");
}

TEST(WorldHarness, ChaserSceneRunsAndRepeatsFrameForFrame) {
  TempDir dir;
  const std::string first = RunChaserScene(dir, "first");
  const std::string second = RunChaserScene(dir, "second");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "two runs with the virtual clock drew different frames";
}

}  // namespace
