// The world's look scene in the harness: bursts, debris, texts, shots over the grid and the point
// field run through the real program with its six workers, end in order (the workers joined) and
// log no error (a non-finite grid position or particle vertex would be one in a debug build).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e.h"

namespace {

using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

std::string RunWorldScene(const TempDir& dir, const std::string& name) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  const auto shots = dir / name;
  options.args = {"--frame_pacing=false", "--virtual_clock=true",
                  "--run_command=scene_world_effects", "--screenshot_frames=40",
                  "--exit_after_frames=41", "--screenshot_dir=" + shots.string()};
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas("run_command: ran scene_world_effects")) << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  return ReadFile(shots / "frame-000040.png");
}

TEST(WorldLook, EffectsSceneRunsCleanAndEndsInOrder) {
  TempDir dir;
  EXPECT_FALSE(RunWorldScene(dir, "shots").empty());
}

}  // namespace
