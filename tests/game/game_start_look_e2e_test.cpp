// The first frames of a game in the world harness, as a player sees them: Start on pad 0 at frame
// 10 claims a mode-0 game, whose ship joins in that frame at the arena's centre and appears inside
// its burst of particles, over the grid the burst lights. Twenty frames later the picture is
// checked by measures that hold whatever the exact pixels: where the brightest light sits, a
// bright ring of particles all around it over a dark arena, and the lattice's lines repeating at
// the grid's spacing on either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_pixels.h"

namespace {

using prismora::test::FramePixels;
using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

// As early as the harness takes a claim: every frame before the picture is drawn in software.
constexpr int kJoinFrame = 10;
constexpr int kShotFrame = kJoinFrame + 20;
constexpr uint32_t kWidth = 1280, kHeight = 720;
// In a game the scene fills the screen between its top 14.7 % (under the scoreboard) and its
// bottom 5.2 %, 0.80 pixels a unit: the arena's centre lies half way between.
constexpr float kTopShare = 0.147f, kBottomShare = 0.052f;
constexpr float kCentreX = kWidth / 2.0f, kCentreY = kHeight * (1.0f + kTopShare - kBottomShare) / 2.0f;
// At the game's zoom one cell of the grid (the arena's 1000 units over 132 columns) is about six
// and a half pixels wide.
constexpr float kCellLow = 5.5f, kCellHigh = 7.5f;

std::string RunGameStart(const TempDir& dir) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  const auto shots = dir / "shots";
  options.args = {"--frame_pacing=false",
                  "--virtual_clock=true",
                  "--input_replay=" PRISMORA_TEST_DATA_DIR "/game/fixtures/claim-mode0-early.txt",
                  "--log_level=debug",
                  "--screenshot_frames=" + std::to_string(kShotFrame),
                  "--exit_after_frames=" + std::to_string(kShotFrame + 1),
                  "--screenshot_dir=" + shots.string()};
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas("frame " + std::to_string(kJoinFrame) + ": join slot 0"))
      << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", kShotFrame);
  return ReadFile(shots / name);
}

// The strongest repetition among the grid's possible spacings, against the middle strength of
// all spacings from 3 to 15 pixels.
float LatticeContrast(const std::vector<float>& columns) {
  std::vector<float> all;
  float lattice = 0;
  for (float period = 3.0f; period <= 15.0f; period += 0.5f) {
    const float s = FramePixels::PeriodStrength(columns, period);
    all.push_back(s);
    if (period >= kCellLow && period <= kCellHigh) lattice = std::max(lattice, s);
  }
  std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
  return lattice / all[all.size() / 2];
}

TEST(GameStartLook, TheShipAppearsAtTheCentreInsideItsBurstOverTheGrid) {
  TempDir dir;
  const FramePixels frame(RunGameStart(dir), kWidth, kHeight);
  ASSERT_FALSE(frame.empty());

  // The ship and the heart of its burst: the brightest light is centred on the screen, which
  // the view keeps on the ship.
  float cx = 0, cy = 0;
  frame.BrightCentre(200.0f, &cx, &cy);
  EXPECT_NEAR(cx, kCentreX, 12.0f);
  EXPECT_NEAR(cy, kCentreY, 12.0f);
  EXPECT_GE(frame.RingMean(kCentreX, kCentreY, 0.0f, 15.0f), 200.0f);

  // The burst: a bright ring in every eighth of the circle, over an arena that stays dark.
  const float far = frame.RingMean(kCentreX, kCentreY, 300.0f, 360.0f);
  EXPECT_LT(far, 40.0f);
  for (int k = 0; k < 8; ++k) {
    const float from = -3.1416f + 0.7854f * static_cast<float>(k);
    EXPECT_GE(frame.RingMean(kCentreX, kCentreY, 60.0f, 120.0f, from, from + 0.7854f), 4 * far)
        << "eighth " << k << " of the ring";
  }

  // The grid: left and right of the burst, along the ship's row, the lattice's vertical lines
  // repeat at the cell's spacing well above every other spacing.
  const int y0 = static_cast<int>(kCentreY) - 30, y1 = static_cast<int>(kCentreY) + 30;
  EXPECT_GE(LatticeContrast(frame.DetrendedColumns(400, 520, y0, y1)), 1.5f) << "left";
  EXPECT_GE(LatticeContrast(frame.DetrendedColumns(760, 880, y0, y1)), 1.5f) << "right";
}

}  // namespace
