// The first-enemies scene in the world harness with a replayed pad: the ship appears with its
// shield ring, flies and fires among the enemies, sets off a bomb; two runs with the virtual
// clock hand the graphics device the same calls with the same bytes in every frame, so they draw
// the same frames. The runs use the null device: the digests stand in for the pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_digests.h"

namespace {

using prismora::test::NullDeviceDigestArgs;
using prismora::test::ReadFrameDigests;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::SameFirstFrameDigests;
using prismora::test::TempDir;

constexpr int kFirstEnemiesFrames = 421;

std::vector<std::string> RunFirstEnemies(const TempDir& dir, const std::string& name) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  const auto digests = dir / (name + ".txt");
  options.args = NullDeviceDigestArgs(digests);
  options.args.insert(options.args.end(),
                      {"--frame_pacing=false", "--virtual_clock=true",
                       "--input_replay=" PRISMORA_TEST_DATA_DIR "/game/fixtures/fly-fire-bomb.txt",
                       "--run_command=scene_first_enemies",
                       "--exit_after_frames=" + std::to_string(kFirstEnemiesFrames)});
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas("run_command: ran scene_first_enemies")) << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  return ReadFrameDigests(digests);
}

TEST(PlayerScene, FlyFireBombRepeatsFrameForFrame) {
  TempDir dir;
  const auto first = RunFirstEnemies(dir, "first");
  const auto second = RunFirstEnemies(dir, "second");
  ASSERT_GE(first.size(), static_cast<size_t>(kFirstEnemiesFrames));
  EXPECT_TRUE(SameFirstFrameDigests(first, second, kFirstEnemiesFrames));
  // The scene moves: the frames the runs agree on are not one still picture.
  EXPECT_NE(first[299], first[419]);
}

}  // namespace
