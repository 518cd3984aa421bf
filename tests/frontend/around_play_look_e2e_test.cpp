// How the pages around a game read in the real program's frames: the wait for a game's saves
// shows the score page it leads to (not the game's scoreboard over an emptied, darkened field),
// the arena's outline goes with the game, the mode's online leaderboard lays its rows over a net
// no brighter than the score page's, and the pages over a paused game (one player and four)
// stand over it dimmed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/look_shots.h"

namespace around_play_look_e2e_test {

using prismora::test::FramePixels;
using prismora::test::kShotHeight;
using prismora::test::kShotWidth;
using prismora::test::RunShots;
using prismora::test::Shots;
using prismora::test::TempDir;

const std::string kTimelines = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/";

struct Box {
  int x0, x1, y0, y1;
};
constexpr Box kScreen{0, static_cast<int>(kShotWidth), 0, static_cast<int>(kShotHeight)};
// The scoreboard's band at the top of the screen.
constexpr Box kTopBand{0, static_cast<int>(kShotWidth), 0, 110};
// The score page's net between the recent games' names and scores; the leaderboard's net inside
// its second row, between its rank and its score (inside one row, so the rows' own outlines, which
// are meant to stand out, do not count as net).
constexpr Box kScoreRowsNet{150, 500, 215, 440};
constexpr Box kBoardRowsNet{350, 1100, 158, 184};

float Mean(const FramePixels& p, const Box& b) {
  double s = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) s += p.Luminance(x, y);
  return static_cast<float>(s / ((b.x1 - b.x0) * (b.y1 - b.y0)));
}

// The mean difference of two frames' luminance over the box.
float MeanDifference(const FramePixels& a, const FramePixels& b, const Box& box) {
  double s = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) s += std::fabs(a.Luminance(x, y) - b.Luminance(x, y));
  return static_cast<float>(s / ((box.x1 - box.x0) * (box.y1 - box.y0)));
}

float Net(const FramePixels& p, const Box& b) { return p.BoxPercentile(b.x0, b.x1, b.y0, b.y1, 0.9f); }

// The results road: a first-mode game ended by command at frame 300; after the hold (to about
// frame 481) the results step waits about a second for the game's saves, the score page follows
// (about frame 541), A leaves it at 560 and the mode page's Y opens the online leaderboard (600).
constexpr int kSaving[] = {495, 520};
constexpr int kScorePage = 556;
constexpr int kBoard = 640;
// The frames drawn before each shot of the results road: the game's light has left the light map
// by the results (the full history gave the same figures to the tenth).
constexpr int kResultsHistory = 10;

TEST(AroundPlayLook, TheSavesWaitOverTheScorePageAndTheBoardsRowsOverAFaintNet) {
  TempDir dir;
  const Shots shots =
      RunShots(dir, "results",
               {"--log_level=debug", "--input_replay=" + kTimelines + "results-board-road.txt",
                "--run_command=player_cmd_game_over@300",
                "--user_data_root=" + (dir / "user").string()},
               {kSaving[0], kSaving[1], kScorePage, kBoard}, /*harness=*/false,
               kResultsHistory);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  for (const auto& [frame, p] : shots.frames) ASSERT_FALSE(p.empty()) << frame;
  const FramePixels& score = shots.frames.at(kScorePage);
  const float score_mean = Mean(score, kScreen);
  for (const int frame : kSaving) {
    SCOPED_TRACE("saving, frame " + std::to_string(frame));
    const FramePixels& p = shots.frames.at(frame);
    const float mean = Mean(p, kScreen);
    const float band = MeanDifference(p, score, kTopBand);
    std::printf("[look] saving frame %d: mean %.1f against the score page's %.1f; the top band "
                "differs from the score page's by %.1f\n",
                frame, mean, score_mean, band);
    // The game's scoreboard over the emptied field measured a mean of 13 against 37, and its
    // band differed by 20 and more; the score page over a grid still fading in differs by 8.
    // Fourteen frames in, the page still fading in is darker than the page itself: the arena's
    // outline no longer lights it, and the panels halve the grid behind them.
    EXPECT_GE(mean, 0.5f * score_mean) << "no darkened field";
    EXPECT_LE(mean, 1.33f * score_mean);
    EXPECT_LE(band, 12.0f) << "the score page's band, not the game's scoreboard";
  }
  const float score_net = Net(score, kScoreRowsNet);
  const float board_net = Net(shots.frames.at(kBoard), kBoardRowsNet);
  std::printf("[look] the net behind the rows: 90th percentile %.1f on the score page, %.1f on "
              "the leaderboard\n",
              score_net, board_net);
  // The leaderboard's net at the panels' usual weight measured 91 against the score page's 44.
  EXPECT_LE(board_net, score_net + 8.0f) << "the leaderboard's rows over a net as faint";
}

// The pixels where two frames differ by more than a faint glow's worth.
int DifferingPixels(const FramePixels& a, const FramePixels& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += std::fabs(a.Luminance(x, y) - b.Luminance(x, y)) > 6.0f;
  return n;
}

// The same road drawn twice, once without the walls: the frames differ by the arena's outline
// alone. While the game holds its last picture the outline is there; from the first frame of the
// results on it is gone, though the light it shows lingers in the light map. Both runs draw the
// same frames, twelve before each shot (one stretch from 458 to 490): the outline is drawn afresh
// each frame, and the light it left behind is less than with the full history, never more.
TEST(AroundPlayLook, TheArenaOutlineLeavesWithTheGame) {
  constexpr int kHold = 470;
  constexpr int kOutlineHistory = 12;
  const std::vector<int> results = {482, 484, 486, 490};
  std::vector<int> frames = {kHold};
  frames.insert(frames.end(), results.begin(), results.end());
  TempDir dir;
  const std::vector<std::string> args = {
      "--input_replay=" + kTimelines + "results-board-road.txt",
      "--run_command=player_cmd_game_over@300"};
  auto with = [&](const std::string& name, std::vector<std::string> extra) {
    extra.insert(extra.end(), args.begin(), args.end());
    extra.push_back("--user_data_root=" + (dir / (name + "-user")).string());
    return RunShots(dir, name, extra, frames, /*harness=*/false, kOutlineHistory);
  };
  const Shots walls = with("walls", {});
  const Shots bare = with("bare", {"--set_var=show_walls=0"});
  ASSERT_EQ(walls.run.exit_status, 0) << walls.run.Describe();
  ASSERT_EQ(bare.run.exit_status, 0) << bare.run.Describe();
  for (const int f : frames) {
    ASSERT_FALSE(walls.frames.at(f).empty()) << f;
    ASSERT_FALSE(bare.frames.at(f).empty()) << f;
  }
  const int held = DifferingPixels(walls.frames.at(kHold), bare.frames.at(kHold));
  std::printf("[look] outline pixels: %d while the game holds (frame %d)\n", held, kHold);
  ASSERT_GE(held, 2000) << "the outline stands round the held game";
  for (const int f : results) {
    const int n = DifferingPixels(walls.frames.at(f), bare.frames.at(f));
    std::printf("[look] outline pixels in the results' frame %d: %d\n", f, n);
    // The outline over the results measured 121,000 pixels in its first frame and still 30,000
    // eight frames on; without it the two runs' frames are the same to the pixel.
    EXPECT_LE(n, 40) << "frame " << f << ": the arena's outline over the results";
  }
}

// Enemies' magenta pixels (red and blue high, green low): the menu's panels, texts and grid hold
// none of them.
int MagentaPixels(const FramePixels& p) {
  int n = 0;
  for (int y = 120; y < p.height(); ++y) {
    for (int x = 0; x < p.width(); ++x) {
      const FramePixels::Rgb c = p.RgbAt(x, y);
      n += (c.r > 150 && c.b > 150 && c.g < 110) ? 1 : 0;
    }
  }
  return n;
}

const std::string kFixtures = std::string(PRISMORA_TEST_DATA_DIR) + "/frontend/fixtures/";

// The frames drawn before each shot over a paused game. The frame before the pause needs its light
// built up as in a run drawing every frame (with 10 frames its mean fell from 21.2 to 20.7, against
// the pause page's 20.5); with 30 every figure is the full history's.
constexpr int kPauseHistory = 30;

// A page over a paused game dims the game, so the whole frame is no brighter than the frame before
// the pause: the page's own letters and edges (and their glow) come on top of a game sunk well
// below them. The dim's grey, added back by the overlay's additive pass over the fill batch,
// washed the frame out to a mean of 156 against 21 (7.4 times); a single halving of the game
// under nets at a fifth of their weight still measured 1.1 to 1.4 times.
void ExpectNoBrighterThan(const FramePixels& page, const FramePixels& playing,
                          const std::string& what) {
  const float before = Mean(playing, kScreen), after = Mean(page, kScreen);
  std::printf("[look] %s: frame mean %.1f against %.1f before the pause\n", what.c_str(), after,
              before);
  EXPECT_LE(after, before) << what << ": the paused game lies dimmed under the page";
}

// One player pauses a first-mode game at frame 270 with two enemies on the field, then opens
// Options (frame 320), the achievements overlay (385) and "End this game?" (440) from the pause
// page: the enemies are dimmed below the menu, whose title still reads, and no page washes the
// frame out.
TEST(AroundPlayLook, ThePausePagesStandOverADimmedGame) {
  TempDir dir;
  constexpr int kPlaying = 268, kPaused = 280, kOptions = 320, kAchievements = 385, kEndGame = 440;
  const Shots shots = RunShots(dir, "pause",
                               {"--log_level=debug", "--input_replay=" + kFixtures + "pause-pages.txt",
                                "--user_data_root=" + (dir / "user").string()},
                               {kPlaying, kPaused, kOptions, kAchievements, kEndGame},
                               /*harness=*/false, kPauseHistory);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  for (const auto& [frame, p] : shots.frames) ASSERT_FALSE(p.empty()) << frame;
  EXPECT_TRUE(shots.run.LogHas("achievements overlay opened")) << shots.run.Describe();
  EXPECT_TRUE(shots.run.LogHas("title 114")) << "End this game? opened\n" << shots.run.Describe();
  const FramePixels& playing = shots.frames.at(kPlaying);
  const FramePixels& paused = shots.frames.at(kPaused);
  const int before = MagentaPixels(playing), after = MagentaPixels(paused);
  // The title's letters, "Paused", in the middle above the items.
  const float title = paused.BoxBrightestMean(560, 720, 212, 256, 0.05f);
  std::printf("[look] pause: enemies' pixels %d in play, %d paused; the title's strokes %.0f\n",
              before, after, title);
  ASSERT_GE(before, 100) << "the enemies are on the field";
  // Undimmed, 237 of them showed through the menu.
  EXPECT_LE(after, before / 10) << "the game lies dimmed under the pause page";
  EXPECT_GE(title, 150.0f) << "the page itself reads";
  ExpectNoBrighterThan(paused, playing, "the pause page");
  ExpectNoBrighterThan(shots.frames.at(kOptions), playing, "Options from the pause page");
  ExpectNoBrighterThan(shots.frames.at(kAchievements), playing, "Achievements from the pause page");
  ExpectNoBrighterThan(shots.frames.at(kEndGame), playing, "End this game? from the pause page");
}

// Four players, each ship in its corner firing toward the middle; the owner pauses at frame 400.
TEST(AroundPlayLook, AFourPlayerPauseStandsOverADimmedGame) {
  TempDir dir;
  const Shots shots = RunShots(
      dir, "four",
      {"--input_replay=" + kFixtures + "pause-four.txt", "--user_data_root=" + (dir / "user").string()},
      {398, 410}, /*harness=*/false, kPauseHistory);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  ASSERT_FALSE(shots.frames.at(398).empty() || shots.frames.at(410).empty());
  ExpectNoBrighterThan(shots.frames.at(410), shots.frames.at(398), "four players' pause page");
}

}  // namespace around_play_look_e2e_test
