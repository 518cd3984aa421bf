// The wave enemies' scene in the world harness with a replayed pad runs past the Attractor's
// waking with every position finite and nothing drawn flat; the Attractor chain scene sets off its
// cascade, the second object scene runs through its script, and two runs with the virtual clock
// draw the same frames, the wave scene's up to the gate's blasts and the dying tail at frame 480.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

// Runs `scene` for `frames` frames and returns the screenshots of frame 30, the frames listed in
// `also` and the last frame, in that order.
std::vector<std::string> RunScene(const TempDir& dir, const std::string& name,
                                  const std::string& scene, int frames,
                                  const std::vector<int>& also = {}) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  // Hundreds of software-rendered frames: room for a loaded machine; a hang still ends.
  options.timeout = std::chrono::seconds(300);
  const auto shots = dir / name;
  std::vector<int> wanted = {30};
  wanted.insert(wanted.end(), also.begin(), also.end());
  wanted.push_back(frames - 1);
  std::string list;
  for (int f : wanted) list += (list.empty() ? "" : ",") + std::to_string(f);
  options.args = {"--frame_pacing=false",
                  "--virtual_clock=true",
                  "--input_replay=" PRISMORA_TEST_DATA_DIR "/game/fixtures/wave-run.txt",
                  "--run_command=" + scene,
                  "--screenshot_frames=" + list,
                  "--exit_after_frames=" + std::to_string(frames),
                  "--screenshot_dir=" + shots.string()};
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas("run_command: ran " + scene)) << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  EXPECT_FALSE(result.LogHas("drawn flat")) << result.Describe();
  EXPECT_FALSE(result.ErrHas("non-finite")) << result.Describe();
  std::vector<std::string> out;
  for (int f : wanted) {
    char frame_name[32];
    std::snprintf(frame_name, sizeof frame_name, "frame-%06d.png", f);
    out.push_back(ReadFile(shots / frame_name));
  }
  return out;
}

void ExpectSameFrames(const std::vector<std::string>& first,
                      const std::vector<std::string>& second) {
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    ASSERT_FALSE(first[i].empty()) << "screenshot " << i;
    EXPECT_TRUE(first[i] == second[i]) << "two runs drew different frames at screenshot " << i;
  }
}

TEST(WaveScene, WaveEnemiesRunCleanPastTheAttractorsWaking) {
  TempDir dir;
  const auto shots = RunScene(dir, "wave", "scene_wave_enemies", 241);
  EXPECT_FALSE(shots[0].empty());
  EXPECT_FALSE(shots[1].empty());
}

TEST(WaveScene, TheShieldedEnemiesSceneRunsCleanWithEveryShapeResolved) {
  // By frame 240 the Chargers have charged, an Inflater has grown and the blobs have closed in.
  TempDir dir;
  const auto shots = RunScene(dir, "shielded", "scene_actors_more", 241);
  EXPECT_FALSE(shots[0].empty());
  EXPECT_FALSE(shots[1].empty());
}

TEST(WaveScene, TheSecondObjectSceneRunsCleanThroughItsScript) {
  // Frame 240 hits the chain's third segment, frame 300 kills a dividing pair.
  TempDir dir;
  const auto shots = RunScene(dir, "objects_two", "scene_objects_two", 311);
  EXPECT_FALSE(shots[0].empty());
  EXPECT_FALSE(shots[1].empty());
}

TEST(WaveScene, TheAttractorChainRepeatsFrameForFrame) {
  // The chain goes off at frame 120; frame 150 shows its Blasts.
  TempDir dir;
  const auto first = RunScene(dir, "first", "scene_attractor_chain", 151);
  const auto second = RunScene(dir, "second", "scene_attractor_chain", 151);
  ExpectSameFrames(first, second);
}

TEST(WaveScene, TheWaveEnemiesRepeatFrameForFrameToTheGatesBlasts) {
  // Frame 300 has every kind glowing and the woken Attractor bending shots; by frame 480 the
  // gate has been flown through and the tail is dying. The two runs go side by side: one after
  // the other would take most of the time-out on a loaded machine.
  TempDir dir;
  auto run = [&dir](const char* name) {
    return RunScene(dir, name, "scene_wave_enemies", 481, {300});
  };
  auto first = std::async(std::launch::async, run, "first");
  auto second = std::async(std::launch::async, run, "second");
  ExpectSameFrames(first.get(), second.get());
}

}  // namespace
