// The first-enemies scene in the world harness with a replayed pad: the ship appears with its
// shield ring, flies and fires among the enemies, sets off a bomb; two runs with the virtual
// clock draw the same frames.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

std::vector<std::string> RunFirstEnemies(const TempDir& dir, const std::string& name) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  // 421 frames with the grid drawn on the software rasteriser: two such runs share the test's time.
  options.timeout = std::chrono::seconds(140);
  const auto shots = dir / name;
  options.args = {"--frame_pacing=false",
                  "--virtual_clock=true",
                  "--input_replay=" PRISMORA_TEST_DATA_DIR "/game/fixtures/fly-fire-bomb.txt",
                  "--run_command=scene_first_enemies",
                  "--screenshot_frames=20,300,420",
                  "--exit_after_frames=421",
                  "--screenshot_dir=" + shots.string()};
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas("run_command: ran scene_first_enemies")) << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  return {ReadFile(shots / "frame-000020.png"), ReadFile(shots / "frame-000300.png"),
          ReadFile(shots / "frame-000420.png")};
}

TEST(PlayerScene, FlyFireBombRepeatsFrameForFrame) {
  TempDir dir;
  const auto first = RunFirstEnemies(dir, "first");
  const auto second = RunFirstEnemies(dir, "second");
  for (size_t i = 0; i < first.size(); ++i) {
    ASSERT_FALSE(first[i].empty()) << "screenshot " << i;
    EXPECT_TRUE(first[i] == second[i]) << "two runs drew different frames at screenshot " << i;
  }
  EXPECT_NE(first[1], first[2]);
}

}  // namespace
