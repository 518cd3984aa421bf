// The real program driven by a pad timeline over the main menu: presses made while an intro phase
// fades out are not lost (the main menu opens within frames), and the achievements overlay opened
// from the main menu closes with B, shows in no later frame and hands the pads back to the menu.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/look_shots.h"

namespace achievements_overlay_e2e_test {

using prismora::test::FramePixels;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::RunShots;
using prismora::test::Shots;
using prismora::test::TempDir;

const std::string kTimeline =
    std::string(PRISMORA_TEST_DATA_DIR) + "/frontend/fixtures/achievements-overlay.txt";

RunResult RunTimeline(const TempDir& root, int frames, std::vector<std::string> extra) {
  RunOptions options;
  options.args = {"--frame_pacing=false",
                  "--virtual_clock=true",
                  "--log_level=debug",
                  "--user_data_root=" + (root / "user").string(),
                  "--input_replay=" + kTimeline,
                  "--exit_after_frames=" + std::to_string(frames)};
  options.args.insert(options.args.end(), extra.begin(), extra.end());
  options.timeout = std::chrono::seconds(280);
  return RunProgram(options);
}

// The first log line holding `text`, or npos.
size_t LineOf(const std::string& log, const std::string& text) { return log.find(text); }

// Mean absolute luminance difference of two frames over a box.
float MeanDifference(const FramePixels& a, const FramePixels& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) sum += std::fabs(a.Luminance(x, y) - b.Luminance(x, y));
  }
  return static_cast<float>(sum / ((x1 - x0) * (y1 - y0)));
}

TEST(IntroPresses, APressInEachPhaseOpensTheMainMenuWellUnderTwoSeconds) {
  // One press per phase, at frames 5 and 40: each phase shortens to its half-second fade-out, so
  // the main menu is open by frame 80, 1.3 seconds in.
  TempDir root;
  const RunResult run = RunTimeline(root, 80, {"--gpu_plugin="});
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("page 1 title 0 items [1 2 4 16 5 7]"))
      << "the main menu is open by frame 80\n"
      << run.Describe();
}

TEST(AchievementsOverlay, BOnAPadClosesItAndNoLaterFrameShowsIt) {
  // Frames: 117 the main menu before the overlay, 130 with it open (A at 120), 145 and 159 after B
  // at 140 (it closes on B's release at 142). The screen's panel covers the menu's right panel.
  // Only the shots and the 15 frames before each are drawn, which draws every frame from 102 on:
  // the presses from A to the down at 150 meet frames drawn as in a run drawing all, and the
  // pictures compared differ by the overlay, not by the menu's light.
  TempDir root;
  const Shots shots = RunShots(root, "shots",
                               {"--log_level=debug", "--user_data_root=" + (root / "user").string(),
                                "--input_replay=" + kTimeline},
                               {117, 130, 145, 159}, /*harness=*/false, /*history=*/15);
  const RunResult& run = shots.run;
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const size_t opened = LineOf(run.log, "achievements overlay opened");
  const size_t closed = LineOf(run.log, "achievements overlay closed");
  ASSERT_NE(opened, std::string::npos) << run.Describe();
  ASSERT_NE(closed, std::string::npos) << "B closes the overlay\n" << run.Describe();
  EXPECT_LT(opened, closed);
  // The main menu has the pads back: the down at frame 150 moves its cursor from Achievements.
  const size_t cursor = LineOf(run.log, "cursor 3 -> 4 (item 5)");
  EXPECT_NE(cursor, std::string::npos) << run.Describe();
  EXPECT_GT(cursor, closed);

  const FramePixels &before = shots.frames.at(117), &open = shots.frames.at(130),
                    &after = shots.frames.at(145), &last = shots.frames.at(159);
  ASSERT_FALSE(before.empty() || open.empty() || after.empty() || last.empty());
  // The window's body over the menu's right panel, below the banner's moving waves.
  constexpr int x0 = 790, y0 = 190, x1 = 1190, y1 = 340;
  const float shown = MeanDifference(before, open, x0, y0, x1, y1);
  const float gone = MeanDifference(before, after, x0, y0, x1, y1);
  const float still_gone = MeanDifference(before, last, x0, y0, x1, y1);
  std::printf("overlay region difference: open %.2f, after B %.2f and %.2f\n", shown, gone,
              still_gone);
  EXPECT_GT(shown, 4 * gone) << "the overlay shows over the menu: " << shown << " vs " << gone;
  EXPECT_LT(gone, 3.0f) << "after B the menu looks as before the overlay";
  EXPECT_LT(still_gone, 3.0f);
}

}  // namespace achievements_overlay_e2e_test
