// The world harness runs the real program with the objects stepping: each scene appears, draws
// its shapes without falling back, and two runs with the virtual clock draw the same frame.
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

struct Scene {
  const char* command;
  int frame;                       // the frame compared, one before the run ends
  std::vector<std::string> extra;  // further flags (a pad timeline)
};

std::string RunScene(const TempDir& dir, const std::string& name, const Scene& scene) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  const auto shots = dir / name;
  const std::string frame = std::to_string(scene.frame);
  options.args = {"--frame_pacing=false", "--virtual_clock=true",
                  std::string("--run_command=") + scene.command, "--screenshot_frames=" + frame,
                  "--exit_after_frames=" + std::to_string(scene.frame + 1),
                  "--screenshot_dir=" + shots.string()};
  options.args.insert(options.args.end(), scene.extra.begin(), scene.extra.end());
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas(std::string("run_command: ran ") + scene.command))
      << result.Describe();
  EXPECT_FALSE(result.LogHas("drawn flat")) << result.Describe();
  EXPECT_FALSE(result.ErrHas("non-finite position")) << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  char file[32];
  std::snprintf(file, sizeof file, "frame-%06d.png", scene.frame);
  return ReadFile(shots / file);
}

TEST(WorldHarness, ScenesRunAndRepeatFrameForFrame) {
  const Scene scenes[] = {
      {"scene_chasers", 40, {}},
      // Past the appear phase, with the ship firing into the chasers.
      {"scene_wave_enemies",
       90,
       {"--input_replay=" PRISMORA_SOURCE_DIR "/tests/game/fixtures/wave-run.txt"}},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.command);
    TempDir dir;
    const std::string first = RunScene(dir, "first", scene);
    const std::string second = RunScene(dir, "second", scene);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "two runs with the virtual clock drew different frames";
  }
}

}  // namespace
