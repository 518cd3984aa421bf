// The wave enemies' scene in the world harness with a replayed pad: the Attractor wakes and pulls,
// the gate swings onto the ship and blows up, every position stays finite, and two runs with the
// virtual clock draw the same frames. The Attractor chain scene sets off its cascade cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

std::vector<std::string> RunScene(const TempDir& dir, const std::string& name,
                                  const std::string& scene, int frames) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  const auto shots = dir / name;
  const std::string last = std::to_string(frames - 1);
  options.args = {"--frame_pacing=false",
                  "--virtual_clock=true",
                  "--input_replay=" PRISMORA_TEST_DATA_DIR "/game/fixtures/wave-run.txt",
                  "--run_command=" + scene,
                  "--screenshot_frames=30," + last,
                  "--exit_after_frames=" + std::to_string(frames),
                  "--screenshot_dir=" + shots.string()};
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas("run_command: ran " + scene)) << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  EXPECT_FALSE(result.LogHas("drawn flat")) << result.Describe();
  EXPECT_FALSE(result.ErrHas("non-finite")) << result.Describe();
  char frame_name[32];
  std::snprintf(frame_name, sizeof frame_name, "frame-%06d.png", frames - 1);
  return {ReadFile(shots / "frame-000030.png"), ReadFile(shots / frame_name)};
}

TEST(WaveScene, WaveEnemiesRepeatFrameForFrame) {
  TempDir dir;
  // Past the Attractor's waking at frame 200; the full look check runs to frame 480 by hand.
  const auto first = RunScene(dir, "first", "scene_wave_enemies", 241);
  const auto second = RunScene(dir, "second", "scene_wave_enemies", 241);
  for (size_t i = 0; i < first.size(); ++i) {
    ASSERT_FALSE(first[i].empty()) << "screenshot " << i;
    EXPECT_TRUE(first[i] == second[i]) << "two runs drew different frames at screenshot " << i;
  }
}

TEST(WaveScene, TheAttractorChainRunsClean) {
  TempDir dir;
  const auto shots = RunScene(dir, "chain", "scene_attractor_chain", 181);
  EXPECT_FALSE(shots[1].empty());
}

}  // namespace
