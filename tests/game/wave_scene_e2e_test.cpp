// The wave enemies' scene in the world harness with a replayed pad runs past the Attractor's
// waking with every position finite and nothing drawn flat; the Attractor chain scene sets off its
// cascade, the second object scene runs through its script, and two runs with the virtual clock
// hand the graphics device the same calls with the same bytes in every frame, the wave scene's up
// to the gate's blasts and the dying tail at frame 480. The runs use the null device: what these
// tests check is the game's own stepping, and the frame digests stand in for the pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_digests.h"

namespace {

using prismora::test::RunHarnessScene;
using prismora::test::SameFrameDigests;
using prismora::test::TempDir;

// Runs `scene` for `frames` frames and returns the digest of every presented frame.
std::vector<std::string> RunScene(const TempDir& dir, const std::string& name,
                                  const std::string& scene, int frames) {
  const auto shown = RunHarnessScene(WORLD_HARNESS_EXE, scene, frames,
                                     PRISMORA_TEST_DATA_DIR "/game/fixtures/wave-run.txt",
                                     dir / (name + ".txt"));
  EXPECT_FALSE(shown.run.LogHas("drawn flat")) << shown.run.Describe();
  EXPECT_FALSE(shown.run.ErrHas("non-finite")) << shown.run.Describe();
  // Every frame reached the device: the run did not stop early.
  EXPECT_GE(shown.digests.size(), static_cast<size_t>(frames)) << shown.run.Describe();
  return shown.digests;
}

TEST(WaveScene, WaveEnemiesRunCleanPastTheAttractorsWaking) {
  TempDir dir;
  RunScene(dir, "wave", "scene_wave_enemies", 241);
}

TEST(WaveScene, TheShieldedEnemiesSceneRunsCleanWithEveryShapeResolved) {
  // By frame 240 the Chargers have charged, an Inflater has grown and the blobs have closed in.
  TempDir dir;
  RunScene(dir, "shielded", "scene_actors_more", 241);
}

TEST(WaveScene, TheSecondObjectSceneRunsCleanThroughItsScript) {
  // Frame 240 hits the chain's third segment, frame 300 kills a dividing pair.
  TempDir dir;
  RunScene(dir, "objects_two", "scene_objects_two", 311);
}

TEST(WaveScene, TheAttractorChainRepeatsFrameForFrame) {
  // The chain goes off at frame 120; frame 150 shows its Blasts.
  constexpr int kFrames = 151;
  TempDir dir;
  const auto first = RunScene(dir, "first", "scene_attractor_chain", kFrames);
  const auto second = RunScene(dir, "second", "scene_attractor_chain", kFrames);
  EXPECT_TRUE(SameFrameDigests(first, second, kFrames));
}

TEST(WaveScene, TheWaveEnemiesRepeatFrameForFrameToTheGatesBlasts) {
  // Frame 300 has every kind glowing and the woken Attractor bending shots; by frame 480 the
  // gate has been flown through and the tail is dying.
  constexpr int kFrames = 481;
  TempDir dir;
  const auto first = RunScene(dir, "first", "scene_wave_enemies", kFrames);
  const auto second = RunScene(dir, "second", "scene_wave_enemies", kFrames);
  EXPECT_TRUE(SameFrameDigests(first, second, kFrames));
}

}  // namespace
