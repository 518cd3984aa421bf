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

using prismora::test::RunHarnessScene;
using prismora::test::SameFrameDigests;
using prismora::test::TempDir;

constexpr int kChaserFrames = 41;

std::vector<std::string> RunChaserScene(const TempDir& dir, const std::string& name) {
  const auto scene = RunHarnessScene(WORLD_HARNESS_EXE, "scene_chasers", kChaserFrames, "",
                                     dir / (name + ".txt"));
  EXPECT_FALSE(scene.run.LogHas("drawn flat")) << scene.run.Describe();
  return scene.digests;
}

TEST(WorldHarness, ChaserSceneRunsAndRepeatsFrameForFrame) {
  TempDir dir;
  const auto first = RunChaserScene(dir, "first");
  const auto second = RunChaserScene(dir, "second");
  EXPECT_TRUE(SameFrameDigests(first, second, kChaserFrames));
}

}  // namespace
