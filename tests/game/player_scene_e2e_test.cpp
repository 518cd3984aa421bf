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

using prismora::test::RunHarnessScene;
using prismora::test::SameFrameDigests;
using prismora::test::TempDir;

constexpr int kFirstEnemiesFrames = 421;

std::vector<std::string> RunFirstEnemies(const TempDir& dir, const std::string& name) {
  return RunHarnessScene(WORLD_HARNESS_EXE, "scene_first_enemies", kFirstEnemiesFrames,
                         PRISMORA_TEST_DATA_DIR "/game/fixtures/fly-fire-bomb.txt",
                         dir / (name + ".txt"))
      .digests;
}

TEST(PlayerScene, FlyFireBombRepeatsFrameForFrame) {
  TempDir dir;
  const auto first = RunFirstEnemies(dir, "first");
  const auto second = RunFirstEnemies(dir, "second");
  ASSERT_TRUE(SameFrameDigests(first, second, kFirstEnemiesFrames));
  // The scene moves: the frames the runs agree on are not one still picture.
  EXPECT_NE(first[299], first[419]);
}

}  // namespace
