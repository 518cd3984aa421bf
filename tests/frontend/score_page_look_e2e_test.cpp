// How the score page reads in the program's frames: the single-player page after a few games,
// opened by the world harness over fixture records with the game's grid faded out as after a
// game. The page stacks full-width panels over its band, so two grids lie under every row; the
// rows' text must stand clearly over that net, and the net must stay (a faint texture, not bare
// stars).
//
// In the 1280 x 720 frame the recent list's names start near x 75 and its scores end near 620;
// its first three rows (the fixture's games) lie between y 212 and 298, the five placeholder
// rows below them to 440. Between the names and the scores there is no text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/e2e.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/look_shots.h"

namespace {

using prismora::test::DrawingRunTimeout;
using prismora::test::FramePixels;
using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunShots;
using prismora::test::Shots;
using prismora::test::TempDir;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr int kShotFrame = 60;

struct Box {
  int x0, x1, y0, y1;
};
// The net behind the rows, between the names and the scores; the three names; the placeholders.
constexpr Box kBehindRows{150, 500, 215, 440};
constexpr Box kNames{70, 135, 212, 298};
constexpr Box kPlaceholders{72, 105, 305, 440};

// Text strokes are the brightest twentieth of a box drawn around them.
constexpr float kStrokeShare = 0.05f;

TEST(ScorePageLook, TheRowsReadOverAFaintNet) {
  TempDir dir;
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  const auto shots = dir / "shots";
  options.args = {"--frame_pacing=false",
                  "--virtual_clock=true",
                  "--run_command=scene_score_single",
                  "--screenshot_frames=" + std::to_string(kShotFrame),
                  "--exit_after_frames=" + std::to_string(kShotFrame + 1),
                  "--screenshot_dir=" + shots.string(),
                  "--user_data_root=" + (dir / "user").string()};
  // Every frame is drawn: the net's light is what this reads.
  options.timeout = DrawingRunTimeout(kShotFrame + 1, kShotFrame + 1);
  const auto run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", kShotFrame);
  const FramePixels p(ReadFile(shots / name), kWidth, kHeight);
  ASSERT_FALSE(p.empty()) << run.Describe();

  const Box& b = kBehindRows;
  const float median = p.BoxPercentile(b.x0, b.x1, b.y0, b.y1, 0.5f);
  const float high = p.BoxPercentile(b.x0, b.x1, b.y0, b.y1, 0.9f);
  const float names = p.BoxBrightestMean(kNames.x0, kNames.x1, kNames.y0, kNames.y1, kStrokeShare);
  const float placeholders = p.BoxBrightestMean(kPlaceholders.x0, kPlaceholders.x1,
                                                kPlaceholders.y0, kPlaceholders.y1, kStrokeShare);
  std::printf("[look] score page: behind the rows median %.1f, 90th percentile %.1f; names %.0f "
              "(%.2f times the net), placeholders %.0f (%.2f times)\n",
              median, high, names, names / high, placeholders, placeholders / high);
  // The net at the panels' usual weight measured a median of 48 and a 90th percentile of 93, the
  // names 2.7 times that and the placeholders 1.7; without any grid the stars alone give 10 and
  // 21.
  EXPECT_LE(median, 35.0f) << "the net behind the rows is faint";
  EXPECT_LE(high, 60.0f) << "its lines too";
  EXPECT_GE(high, 30.0f) << "the net is still there";
  EXPECT_GE(names, 4.0f * high) << "a game's row stands out of the net";
  EXPECT_GE(placeholders, 2.5f * high) << "even an empty row's dashes do";
}

// The mean height of the heading's yellow strokes in a box, and how many there are.
struct Strokes {
  float y;
  int n;
};
Strokes YellowStrokes(const FramePixels& p, const Box& b) {
  double sum = 0;
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y) {
    for (int x = b.x0; x < b.x1; ++x) {
      const FramePixels::Rgb c = p.RgbAt(x, y);
      if (c.r > 150 && c.g > 120 && c.b < 100) {
        sum += y;
        ++n;
      }
    }
  }
  return {n > 0 ? static_cast<float>(sum / n) : -1.0f, n};
}

// The wait for a game's saves over the score page, then the page itself: the best result's
// heading ("Best", in the headings' yellow, the only yellow in the box) stands at the same height
// in a frame of the wait and one of the page just after it. It dropped 40 px when the wait ended.
// The heading's place does not hang on the background's light: a few frames before each shot are
// drawn.
TEST(ScorePageLook, TheBestResultStaysPutWhenTheSavesWaitEnds) {
  constexpr int kWait = 68;
  constexpr int kPage = 72;
  TempDir dir;
  const Shots shots = RunShots(
      dir, "saving",
      {"--run_command=scene_score_saving,scene_score_single@" + std::to_string(kPage - 2),
       "--user_data_root=" + (dir / "user").string()},
      {kWait, kPage}, /*harness=*/true, /*history=*/4);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  const FramePixels& wait = shots.frames.at(kWait);
  const FramePixels& page = shots.frames.at(kPage);
  ASSERT_FALSE(wait.empty()) << shots.run.Describe();
  ASSERT_FALSE(page.empty()) << shots.run.Describe();
  // Around the centre, under the lists and above the hint band.
  constexpr Box kBestHeading{540, 740, 400, 600};
  const Strokes before = YellowStrokes(wait, kBestHeading);
  const Strokes after = YellowStrokes(page, kBestHeading);
  std::printf("[look] the best result's heading: y %.1f in the wait (%d pixels), %.1f on the page "
              "(%d pixels)\n",
              before.y, before.n, after.y, after.n);
  ASSERT_GE(before.n, 10) << "the heading is drawn in the wait";
  ASSERT_GE(after.n, 10) << "and on the page";
  EXPECT_NEAR(before.y, after.y, 1.0f) << "the heading moved when the wait ended";
}

}  // namespace
