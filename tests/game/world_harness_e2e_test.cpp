// The world harness runs the real program with the objects stepping: the Chaser scene appears,
// draws its shapes without falling back, and two runs with the virtual clock hand the graphics
// device the same calls with the same bytes in every frame (on the null device: the frame
// digests stand in for the pictures).
#include <gtest/gtest.h>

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

constexpr int kChaserFrames = 41;

std::vector<std::string> RunChaserScene(const TempDir& dir, const std::string& name) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  const auto digests = dir / (name + ".txt");
  options.args = NullDeviceDigestArgs(digests);
  options.args.insert(options.args.end(),
                      {"--frame_pacing=false", "--virtual_clock=true",
                       "--run_command=scene_chasers",
                       "--exit_after_frames=" + std::to_string(kChaserFrames)});
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas("run_command: ran scene_chasers")) << result.Describe();
  EXPECT_FALSE(result.LogHas("drawn flat")) << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  return ReadFrameDigests(digests);
}

TEST(WorldHarness, ChaserSceneRunsAndRepeatsFrameForFrame) {
  TempDir dir;
  const auto first = RunChaserScene(dir, "first");
  const auto second = RunChaserScene(dir, "second");
  ASSERT_GE(first.size(), static_cast<size_t>(kChaserFrames));
  EXPECT_TRUE(SameFirstFrameDigests(first, second, kChaserFrames));
}

}  // namespace
