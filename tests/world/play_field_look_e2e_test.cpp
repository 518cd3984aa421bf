// How the play field reads in the real program's frames: in a game of the first mode from its
// first frames, at rest, flying and firing, and bombing, the wall band is lit along all four
// sides, the lattice shows in an empty quarter of the arena (in every corner from a third of a
// second in) and the light of a stream of shots stays a trail; in a game of four joined from the
// join page with the ships in the corners, the arena fills the screen's height below the
// scoreboard, every ship's outline stands in its corner and every rank label stays inside the
// walls; at rest the arena stands as far above the screen's bottom as below the scoreboard; the
// scoreboard keeps a band of its own above the walls, with one player or four in the corners, in
// every language; the game-over
// caption stands over the arena from the frame a game ends; every enemy kind spans at least 16
// pixels with its outline the brightest part of it; and colour and size tunables set out of range
// draw a picture, with one warning each.
//
// In a game the scene camera shows 0.80 pixels a world unit at 1280 x 720, below the top 16 % of
// the screen that the scoreboard keeps (rows 0 to 115): the arena (1000 x 660) lies whole on
// screen with its outline near x = 240 and 1040, y = 129 and 658, give or take the view's small
// lean toward the ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/look_shots.h"

namespace {

using prismora::test::FramePixels;
using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::RunShots;
using prismora::test::Shots;
using prismora::test::TempDir;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
const std::string kTimelines = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/";

// The scoreboard's band: rows above it hold no wall, ship, enemy or shot.
constexpr int kBand = 115;
// The lattice's pitch on screen: 132 cells over the arena's 1000 units, 0.80 pixels a unit.
constexpr float kLatticePitch = 0.80f * 1000.0f / 132.0f;

// Mean luminance of the box [x0, x1) x [y0, y1).
float BoxMean(const FramePixels& p, int x0, int x1, int y0, int y1) {
  double s = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) s += p.Luminance(x, y);
  return static_cast<float>(s / ((x1 - x0) * (y1 - y0)));
}

// Share of the box's pixels brighter than `level`.
float BoxShareAbove(const FramePixels& p, int x0, int x1, int y0, int y1, float level) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p.Luminance(x, y) > level ? 1 : 0;
  return static_cast<float>(n) / static_cast<float>((x1 - x0) * (y1 - y0));
}

// A wall band: the brightest row (or column) within the search window, by its mean over the
// stretch along the wall. `row` is its place, `mean` that mean.
struct Band {
  int at = -1;
  float mean = 0;
};

Band BrightestRow(const FramePixels& p, int y0, int y1, const std::vector<std::pair<int, int>>& xs) {
  Band best;
  for (int y = y0; y < y1; ++y) {
    double s = 0;
    int n = 0;
    for (const auto& [a, b] : xs) {
      for (int x = a; x < b; ++x, ++n) s += p.Luminance(x, y);
    }
    const float m = static_cast<float>(s / n);
    if (m > best.mean) best = {y, m};
  }
  return best;
}

Band BrightestColumn(const FramePixels& p, int x0, int x1, int y0, int y1) {
  Band best;
  for (int x = x0; x < x1; ++x) {
    const float m = BoxMean(p, x, x + 1, y0, y1);
    if (m > best.mean) best = {x, m};
  }
  return best;
}

// The top and bottom walls are searched along stretches of them clear of the corners.
const std::vector<std::pair<int, int>> kAlongWalls = {{300, 560}, {720, 980}};

struct Walls {
  Band top, bottom, left, right;
};

Walls FindWalls(const FramePixels& p) {
  return {BrightestRow(p, 90, 240, kAlongWalls), BrightestRow(p, 600, 720, kAlongWalls),
          BrightestColumn(p, 140, 320, 260, 600), BrightestColumn(p, 960, 1140, 260, 600)};
}

// The walls' outline: from outside in, the first row (or column) whose mean along the wall
// reaches kOutlineLit, which the grown outline's line does and the glow beyond it does not.
constexpr float kOutlineLit = 30.0f;
struct Outline {
  int top = -1, bottom = -1, left = -1, right = -1;
};

Outline FindOutline(const FramePixels& p) {
  const auto row_lit = [&p](int y) {
    double s = 0;
    int n = 0;
    for (const auto& [a, b] : kAlongWalls) {
      for (int x = a; x < b; ++x, ++n) s += p.Luminance(x, y);
    }
    return s / n >= kOutlineLit;
  };
  const auto column_lit = [&p](int x) { return BoxMean(p, x, x + 1, 260, 600) >= kOutlineLit; };
  Outline o;
  for (int y = 90; y < 240 && o.top < 0; ++y) o.top = row_lit(y) ? y : -1;
  for (int y = kHeight - 1; y > 600 && o.bottom < 0; --y) o.bottom = row_lit(y) ? y : -1;
  for (int x = 140; x < 320 && o.left < 0; ++x) o.left = column_lit(x) ? x : -1;
  for (int x = kWidth - 140; x > 960 && o.right < 0; --x) o.right = column_lit(x) ? x : -1;
  return o;
}

// How strongly the box's columns repeat at the lattice's pitch (a lattice at rest).
float LatticeStrength(const FramePixels& p, int x0, int x1, int y0, int y1) {
  return FramePixels::PeriodStrength(p.DetrendedColumns(x0, x1, y0, y1, 4), kLatticePitch);
}

// The box's mean distance of a pixel from the mean of the 7 x 7 pixels around it (every second
// pixel each way): lines a few pixels apart give it, rested or bent by a blast; a black field
// with stars gives little.
float LocalContrast(const FramePixels& p, int x0, int x1, int y0, int y1) {
  constexpr int r = 3;
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; y += 2) {
    for (int x = x0; x < x1; x += 2) {
      sum += std::fabs(p.Luminance(x, y) - BoxMean(p, x - r, x + r + 1, y - r, y + r + 1));
      ++n;
    }
  }
  return static_cast<float>(sum / n);
}

struct Quarter {
  int x0, x1, y0, y1;
};
// The arena's four quarters, inside the wall bands.
constexpr Quarter kQuarters[4] = {
    {265, 620, 160, 380}, {660, 1015, 160, 380}, {265, 620, 410, 630}, {660, 1015, 410, 630}};

// The quarter with the fewest bright pixels (no ship, shots or enemies in it).
Quarter EmptiestQuarter(const FramePixels& p) {
  Quarter best = kQuarters[0];
  float least = 2.0f;
  for (const Quarter& q : kQuarters) {
    const float share = BoxShareAbove(p, q.x0, q.x1, q.y0, q.y1, 120.0f);
    if (share < least) least = share, best = q;
  }
  return best;
}

// Light levels, in luminance (0..255) as the test measures it. A wall band's mean along its
// length must reach kWallLit and stand clearly over the lattice (kWallOverLattice times the empty
// quarter's mean); the lattice's local contrast must reach kLatticeVisible (an unlit field with
// its stars measured 2.5 to 4.8, the lit lattice 9 and more); pixels above kLitLevel count as lit
// by something brighter than the resting field.
constexpr float kWallLit = 40.0f;
constexpr float kWallOverLattice = 2.0f;
constexpr float kLatticeVisible = 7.0f;
constexpr float kLitLevel = 140.0f;

void ExpectRestingFieldLit(const FramePixels& p, const std::string& what,
                           const RunResult& run) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(p.empty()) << run.Describe();
  const Quarter q = EmptiestQuarter(p);
  const float lattice_mean = BoxMean(p, q.x0, q.x1, q.y0, q.y1);
  const float lattice = LocalContrast(p, q.x0, q.x1, q.y0, q.y1);
  EXPECT_GE(lattice, kLatticeVisible) << "the lattice in the quarter at " << q.x0 << ", " << q.y0
                                      << " (mean " << lattice_mean << ")";
  const Walls w = FindWalls(p);
  const std::pair<const char*, Band> sides[] = {
      {"top", w.top}, {"bottom", w.bottom}, {"left", w.left}, {"right", w.right}};
  for (const auto& [side, band] : sides) {
    EXPECT_GE(band.mean, kWallLit) << side << " wall band at " << band.at;
    EXPECT_GE(band.mean, kWallOverLattice * lattice_mean)
        << side << " wall band at " << band.at << " against the lattice's " << lattice_mean;
  }
  std::printf("[look] %s: walls top %.0f@%d bottom %.0f@%d left %.0f@%d right %.0f@%d; "
              "empty quarter mean %.1f, lattice contrast %.2f (strength at its pitch %.2f); "
              "lit share %.3f\n",
              what.c_str(), w.top.mean, w.top.at, w.bottom.mean, w.bottom.at, w.left.mean,
              w.left.at, w.right.mean, w.right.at, lattice_mean, lattice,
              LatticeStrength(p, q.x0, q.x1, q.y0, q.y1), BoxShareAbove(p, 0, kWidth, 0, kHeight, kLitLevel));
}

// The lattice in a game's first second, while the ship appears at the centre inside its burst
// and draws the grid toward itself: the lowest local contrast of four boxes in the arena's
// corners, clear of the burst. An unlit field with its stars measures about 1.2 there, the rested
// game 11 to 12.
constexpr Quarter kCorners[4] = {
    {260, 430, 150, 280}, {850, 1020, 150, 280}, {260, 430, 510, 640}, {850, 1020, 510, 640}};
constexpr float kLatticeReads = 6.0f;

float CornerLattice(const FramePixels& p) {
  float least = 255.0f;
  for (const Quarter& c : kCorners) least = std::min(least, LocalContrast(p, c.x0, c.x1, c.y0, c.y1));
  return least;
}

// The scoreboard beside the play: the lowest row above the top wall that holds the scoreboard's
// text (at least three pixels brighter than kTextLit), and the text's leftmost and rightmost
// columns. The 20 rows above the wall's brightest row are its own: the wall is drawn a second
// time on an outline grown by 3 %, about 10 rows further out, with its glow.
constexpr float kTextLit = 120.0f;
struct Scoreboard {
  int bottom = -1;
  int left = kWidth, right = -1;
};

Scoreboard FindScoreboard(const FramePixels& p, int top_wall) {
  Scoreboard b;
  for (int y = 0; y < top_wall - 20; ++y) {
    int lit = 0;
    for (int x = 0; x < static_cast<int>(kWidth); ++x) {
      if (p.Luminance(x, y) <= kTextLit) continue;
      ++lit;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
    }
    if (lit >= 3) b.bottom = y;
  }
  return b;
}

// At rest the arena stands as far above the screen's bottom as below the scoreboard's text: the
// margins, from the scoreboard's lowest lit row to the walls' outline and from the outline to the
// screen's last row, differ by 10 pixels at most (a game measured 63 and 10 when the view kept the
// arena low).
void ExpectArenaCentredBelowTheScoreboard(const FramePixels& p) {
  const Outline o = FindOutline(p);
  const Scoreboard b = FindScoreboard(p, FindWalls(p).top.at);
  ASSERT_GE(o.top, 0);
  ASSERT_GE(o.bottom, 0);
  ASSERT_GE(b.bottom, 0) << "the scoreboard is drawn";
  const int top = o.top - b.bottom;
  const int bottom = static_cast<int>(kHeight) - 1 - o.bottom;
  std::printf("[look] at rest: scoreboard to row %d, walls' outline rows %d to %d: margins %d "
              "above, %d below\n",
              b.bottom, o.top, o.bottom, top, bottom);
  EXPECT_NEAR(top, bottom, 10) << "the arena is centred below the scoreboard";
}

// The first-mode game, which starts at frame 200: its first frames (201 to 260, the ship
// appearing until about 260), resting (320), flying and firing (440, after 110 frames of fire),
// the bomb's blast growing (490). The grid fades in as the game starts, in a few frames: from a
// third of a second on the lattice reads in every corner and the walls are lit.
TEST(PlayFieldLook, AGameOfTheFirstModeShowsItsWallsAndLatticeFromItsFirstFramesAndTrailsStayTrails) {
  TempDir dir;
  const Shots shots = RunShots(dir, "mode0",
                               {"--log_level=debug",
                                "--input_replay=" + kTimelines + "look-road-mode0.txt"},
                               {201, 220, 230, 260, 320, 440, 490});
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  ASSERT_TRUE(shots.run.LogHas("frame 200: state 1 -> 2 (game start)")) << shots.run.Describe();
  for (const auto& [frame, p] : shots.frames) ASSERT_FALSE(p.empty()) << frame;
  const float rested = CornerLattice(shots.frames.at(320));
  for (const int frame : {201, 220, 230, 260, 320}) {
    const FramePixels& p = shots.frames.at(frame);
    const Walls w = FindWalls(p);
    const Quarter& c = kCorners[0];
    std::printf("[look] game frame %d: corner lattice %.2f; up-left corner median %.1f, 90th "
                "percentile %.1f; walls top %.0f left %.0f\n",
                frame - 200, CornerLattice(p), p.BoxPercentile(c.x0, c.x1, c.y0, c.y1, 0.5f),
                p.BoxPercentile(c.x0, c.x1, c.y0, c.y1, 0.9f), w.top.mean, w.left.mean);
  }
  for (const int frame : {220, 230}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const FramePixels& p = shots.frames.at(frame);
    const float lattice = CornerLattice(p);
    EXPECT_GE(lattice, kLatticeReads) << "the lattice reads in every corner";
    EXPECT_GE(lattice, 0.5f * rested) << "at half its rested contrast or more (" << rested << ")";
    const Walls w = FindWalls(p);
    EXPECT_GE(std::min({w.top.mean, w.bottom.mean, w.left.mean, w.right.mean}), kWallLit);
  }
  // A frame the run never wrote stops the test here, before its pixels are read.
  ASSERT_NO_FATAL_FAILURE(ExpectRestingFieldLit(shots.frames.at(320), "at rest", shots.run));
  ExpectArenaCentredBelowTheScoreboard(shots.frames.at(320));
  ASSERT_NO_FATAL_FAILURE(
      ExpectRestingFieldLit(shots.frames.at(440), "flying and firing", shots.run));
  ASSERT_NO_FATAL_FAILURE(ExpectRestingFieldLit(shots.frames.at(490), "bombing", shots.run));
  const FramePixels& firing = shots.frames.at(440);
  ASSERT_FALSE(firing.empty()) << shots.run.Describe();
  EXPECT_LT(BoxShareAbove(firing, 0, kWidth, 0, kHeight, kLitLevel), 1.0f / 3.0f)
      << "a stream of shots lights a trail, not the screen";
}

// The frames drawn before each shot that reads only where things stand (the scoreboard's text,
// the walls' rows, ships' and labels' outlines, a caption's strokes), not how far the background's
// light has built up: a shorter history leaves the light map a little dimmer (the walls' bands
// still measured well over kWallLit, and a dimmer arena only makes a backing's darkness harder to
// show), and a history this long still covers the scoreboard's and the walls' own fading in.
constexpr int kPlacesHistory = 60;

// A ship's outline in the box: at least 30 pixels brighter than the lattice and glows can be.
bool ShipIn(const FramePixels& p, const Quarter& c) {
  return BoxShareAbove(p, c.x0, c.x1, c.y0, c.y1, 125.0f) * (c.x1 - c.x0) * (c.y1 - c.y0) >= 30.0f;
}

// The frame's scoreboard stands in its band, above the arena's top wall and on screen, and the
// ships in `corners` (0 up-left, 1 up-right, 2 down-left, 3 down-right) each show inside the
// walls of their corner, below the band: no ship, enemy or shot lies under the scoreboard's text.
void ExpectScoreboardBesideThePlay(const FramePixels& p, const std::string& what,
                                   const std::vector<int>& corners) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(p.empty());
  const Walls w = FindWalls(p);
  const Scoreboard b = FindScoreboard(p, w.top.at);
  std::printf("[look] %s: scoreboard rows to %d, columns %d to %d; walls top %d (mean %.0f) "
              "bottom %d left %d right %d\n",
              what.c_str(), b.bottom, b.left, b.right, w.top.at, w.top.mean, w.bottom.at,
              w.left.at, w.right.at);
  EXPECT_GE(w.top.mean, kWallLit) << "the top wall band at " << w.top.at;
  EXPECT_GE(w.top.at, kBand) << "the top wall lies below the scoreboard's band";
  ASSERT_GE(b.bottom, 0) << "the scoreboard is drawn";
  EXPECT_LT(b.bottom, kBand) << "the scoreboard's text ends inside its band";
  EXPECT_GE(b.left, 8);
  EXPECT_LE(b.right, static_cast<int>(kWidth) - 8);
  const int x0 = w.left.at, x1 = w.right.at, y0 = w.top.at, y1 = w.bottom.at;
  const Quarter boxes[4] = {{x0 + 8, x0 + 120, y0 + 8, y0 + 120},
                            {x1 - 120, x1 - 8, y0 + 8, y0 + 120},
                            {x0 + 8, x0 + 120, y1 - 120, y1 - 8},
                            {x1 - 120, x1 - 8, y1 - 120, y1 - 8}};
  for (int c : corners) {
    EXPECT_TRUE(ShipIn(p, boxes[c])) << "a ship in corner " << c << " (box at " << boxes[c].x0
                                     << ", " << boxes[c].y0 << ")";
  }
}

// Rank labels beside the ships stay inside the walls: the pixels brighter than the walls' outline
// ever is (kLabelLit) in the strips along the left and right walls' outline, from 10 pixels inside
// it (clear of the inner line) to 16 outside, the line's own five columns left out. A label
// that crosses a wall lights 20 and more there; stars and sparks a few.
constexpr float kLabelLit = 150.0f;

int LitBesideSideWalls(const FramePixels& p, const Outline& o) {
  int n = 0;
  for (int y = o.top; y <= o.bottom; ++y) {
    for (int d = -16; d <= 10; ++d) {
      if (d >= -2 && d <= 2) continue;
      n += p.Luminance(o.left + d, y) > kLabelLit ? 1 : 0;
      n += p.Luminance(o.right - d, y) > kLabelLit ? 1 : 0;
    }
  }
  return n;
}

// Four ships joined from the join page fly straight into the corners, firing toward the middle:
// the arena spans the screen's height below the scoreboard's band, each corner holds a ship's
// outline, the scoreboard's rows stay in their band above the walls, and the rank labels that
// kills bring up beside the ships (frame 440) stay inside the walls.
TEST(PlayFieldLook, FourPlayersInTheCornersSeeTheWholeArenaEveryShipAndTheScoreboard) {
  TempDir dir;
  const Shots shots = RunShots(
      dir, "four", {"--log_level=debug", "--input_replay=" + kTimelines + "hud-road-four.txt"},
      {440, 460}, false, kPlacesHistory);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  EXPECT_TRUE(shots.run.LogHas("slots 4, sides 4")) << shots.run.Describe();
  const FramePixels& p = shots.frames.at(460);
  ASSERT_FALSE(p.empty());
  const Walls w = FindWalls(p);
  const int span = w.bottom.at - w.top.at;
  EXPECT_GE(span, static_cast<int>(0.85f * (kHeight - kBand))) << "top " << w.top.at
                                                                << ", bottom " << w.bottom.at;
  std::printf("[look] four players: arena from row %d to %d (%d rows, %.0f%% of the height)\n",
              w.top.at, w.bottom.at, span, 100.0f * span / kHeight);
  ExpectScoreboardBesideThePlay(p, "four players", {0, 1, 2, 3});
  for (const int frame : {440, 460}) {
    const FramePixels& f = shots.frames.at(frame);
    ASSERT_FALSE(f.empty()) << frame;
    const Outline o = FindOutline(f);
    ASSERT_GE(o.left, 16);
    ASSERT_LE(o.right, static_cast<int>(kWidth) - 17);
    const int lit = LitBesideSideWalls(f, o);
    std::printf("[look] four players, frame %d: outline columns %d and %d, %d pixels lit on "
                "them\n",
                frame, o.left, o.right, lit);
    EXPECT_LE(lit, 6) << "frame " << frame << ": no rank label over the side walls";
  }
}

// One ship flown into a top corner, under the score's label (up-left, frame 450) and then the
// comparison's (up-right, frame 600), firing toward the middle: the scoreboard keeps its band
// above the walls and the ship shows in its corner below it. One run gives both frames.
TEST(PlayFieldLook, TheScoreboardKeepsItsBandAboveAShipInEitherTopCorner) {
  struct Case {
    int frame, corner;
    const char* name;
  };
  constexpr Case kCases[] = {{450, 0, "up-left"}, {600, 1, "up-right"}};
  TempDir dir;
  const Shots shots = RunShots(dir, "one", {"--input_replay=" + kTimelines + "hud-road-one.txt"},
                               {kCases[0].frame, kCases[1].frame}, false, kPlacesHistory);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  for (const Case& c : kCases) {
    ExpectScoreboardBesideThePlay(shots.frames.at(c.frame),
                                  std::string("one player ") + c.name + ", frame " +
                                      std::to_string(c.frame),
                                  {c.corner});
  }
}

// The scoreboard's labels in the other four languages (English is above) stay in the band above
// the walls and on screen, from the game's first frames (it starts at about frame 205).
class Language : public ::testing::TestWithParam<const char*> {};

TEST_P(Language, TheScoreboardStaysAboveTheWalls) {
  const std::string language = GetParam();
  TempDir dir;
  const Shots shots = RunShots(
      dir, language,
      {"--language=" + language, "--input_replay=" + kTimelines + "hud-road-one.txt"}, {240},
      false, kPlacesHistory);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  ExpectScoreboardBesideThePlay(shots.frames.at(240), language, {});
}

INSTANTIATE_TEST_SUITE_P(PlayFieldLook, Language, ::testing::Values("de", "fr", "es", "it"),
                         [](const auto& info) { return std::string(info.param); });

// The game-over caption's pixels in the frame: warm, bright pixels (red well above blue, as the
// caption's orange is, at the half level it shines at) in the box the caption is centred in;
// enemies (magenta, white) and the lattice do not count.
int CaptionPixels(const FramePixels& p) {
  int n = 0;
  for (int y = 236; y < 300; ++y) {
    for (int x = 400; x < 880; ++x) {
      const FramePixels::Rgb c = p.RgbAt(x, y);
      n += (c.r > 110 && c.r > c.b + 60) ? 1 : 0;
    }
  }
  return n;
}

// The caption's dark backing (English caption) and a ring 40 pixels wide around it, kept 6 pixels
// clear of its edges.
constexpr int kBackingX0 = 462, kBackingX1 = 818, kBackingY0 = 215, kBackingY1 = 320;
constexpr int kRingWidth = 40, kRingClear = 6;

float RingAroundBackingMean(const FramePixels& p) {
  double s = 0;
  int n = 0;
  for (int y = kBackingY0 - kRingWidth; y < kBackingY1 + kRingWidth; ++y) {
    for (int x = kBackingX0 - kRingWidth; x < kBackingX1 + kRingWidth; ++x) {
      if (x >= kBackingX0 - kRingClear && x < kBackingX1 + kRingClear &&
          y >= kBackingY0 - kRingClear && y < kBackingY1 + kRingClear) {
        continue;
      }
      s += p.Luminance(x, y);
      ++n;
    }
  }
  return static_cast<float>(s / n);
}

// Each way a game ends says so from the frame it ends: the one-touch modes (4 and 5: the first
// enemy to touch the resting ship ends the game) and the first mode's game-over command. A run on
// the null device finds the frame of the end in its trace; a drawn run of the same timeline shows
// no caption the frame before and the caption the frame after.
struct Ending {
  const char* name;
  const char* timeline;
  const char* command;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class GameEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(GameEnding, ShowsItsCaptionFromTheFrameItEnds) {
  const Ending& e = GetParam();
  const std::vector<std::string> args = {"--input_replay=" + kTimelines + e.timeline,
                                         std::string("--run_command=") + e.command};
  TempDir dir;
  RunOptions options;
  options.args = args;
  options.args.insert(options.args.end(),
                      {"--gpu_plugin=", "--frame_pacing=false", "--virtual_clock=true",
                       "--log_level=debug", "--exit_after_frames=4000",
                       "--user_data_root=" + (dir / "trace").string()});
  const RunResult trace = RunProgram(options);
  std::smatch m;
  const std::regex hold(R"(frame (\d+): game over hold)");
  ASSERT_TRUE(std::regex_search(trace.log, m, hold)) << trace.Describe();
  const int end = std::stoi(m[1].str());
  const Shots shots = RunShots(dir, e.name, args, {end - 1, end + 1}, false, kPlacesHistory);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  ASSERT_FALSE(shots.frames.at(end - 1).empty());
  ASSERT_FALSE(shots.frames.at(end + 1).empty());
  const int before = CaptionPixels(shots.frames.at(end - 1));
  const int after = CaptionPixels(shots.frames.at(end + 1));
  std::printf("[look] ending %s at frame %d: caption pixels %d before, %d after\n", e.name, end,
              before, after);
  // Orange things of the play (a gate's beam, a spark) may cross the box; the caption's own
  // strokes are over a thousand pixels.
  EXPECT_LT(before, 200) << "no caption while the game runs";
  EXPECT_GE(after, before + 800) << "the caption from the frame after the end";
  // The backing darkens: with its letters and their glow it stays darker than the arena round it.
  // The grey once added back over every fill lit it to 29 against 18; then the caption's glow at
  // full warning colour over a tight panel's single halving still measured 46 against 36.
  const FramePixels& shown = shots.frames.at(end + 1);
  const float inside = BoxMean(shown, kBackingX0, kBackingX1, kBackingY0, kBackingY1);
  const float around = RingAroundBackingMean(shown);
  std::printf("[look] ending %s: the caption's backing %.1f inside, %.1f around\n", e.name, inside,
              around);
  EXPECT_LT(inside, around) << "the caption's backing darker than the arena round it";
}

INSTANTIATE_TEST_SUITE_P(
    PlayFieldLook, GameEnding,
    ::testing::Values(Ending{"OneTouchGates", "ending-mode4.txt", "unlock_cmd_1@185"},
                      Ending{"OneTouchZones", "ending-mode5.txt", "unlock_cmd_1@185"},
                      Ending{"Command", "look-road-mode0.txt", "player_cmd_game_over@360"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bright shape around the box's brightest pixel: the pixels at least `share` of its
// luminance joined to it (8-connected) within the box.
struct Shape {
  float peak = 0;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // bounding box, inclusive
};

Shape ShapeAtPeak(const FramePixels& p, const Quarter& box, float share) {
  Shape s;
  int px = box.x0, py = box.y0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x)
      if (p.Luminance(x, y) > s.peak) s.peak = p.Luminance(x, y), px = x, py = y;
  const int w = box.x1 - box.x0;
  std::vector<char> seen(static_cast<size_t>(w * (box.y1 - box.y0)), 0);
  std::vector<std::pair<int, int>> stack = {{px, py}};
  seen[static_cast<size_t>((py - box.y0) * w + (px - box.x0))] = 1;
  s.x0 = s.x1 = px, s.y0 = s.y1 = py;
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x);
    s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < box.x0 || nx >= box.x1 || ny < box.y0 || ny >= box.y1) continue;
        char& mark = seen[static_cast<size_t>((ny - box.y0) * w + (nx - box.x0))];
        if (mark != 0 || p.Luminance(nx, ny) < share * s.peak) continue;
        mark = 1;
        stack.push_back({nx, ny});
      }
    }
  }
  return s;
}

// One enemy of each kind, frozen in a grid: its bright outline spans at least 16 pixels, and the
// glow and lit lattice around it stay well below the outline's brightness.
TEST(PlayFieldLook, EveryEnemyKindSpansAtLeastSixteenPixels) {
  TempDir dir;
  const Shots shots = RunShots(dir, "enemies", {"--run_command=scene_enemy_row"}, {120}, true);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  const FramePixels& p = shots.frames.at(120);
  ASSERT_FALSE(p.empty());
  const std::regex line(R"(enemy row: (\w+) at (-?\d+) (-?\d+))");
  std::istringstream in(shots.run.err);
  std::string text;
  int kinds = 0;
  while (std::getline(in, text)) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    ++kinds;
    const std::string name = m[1].str();
    SCOPED_TRACE(name);
    const int cx = static_cast<int>(kWidth / 2) + std::stoi(m[2].str());
    const int cy = static_cast<int>(kHeight / 2) + std::stoi(m[3].str());
    const Quarter box{cx - 45, cx + 45, cy - 45, cy + 45};
    const Shape shape = ShapeAtPeak(p, box, 0.6f);
    const int width = std::max(shape.x1 - shape.x0, shape.y1 - shape.y0) + 1;
    // Around the shape: the box's pixels more than 3 pixels outside its bounding box.
    double around = 0;
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y) {
      for (int x = box.x0; x < box.x1; ++x) {
        if (x >= shape.x0 - 3 && x <= shape.x1 + 3 && y >= shape.y0 - 3 && y <= shape.y1 + 3) {
          continue;
        }
        around += p.Luminance(x, y);
        ++n;
      }
    }
    const float around_mean = n > 0 ? static_cast<float>(around / n) : 0.0f;
    std::printf("[look] %s: %d pixels across, outline peak %.0f, around it %.0f\n", name.c_str(),
                width, shape.peak, around_mean);
    EXPECT_GE(shape.peak, 150.0f);
    EXPECT_GE(width, 16);
    EXPECT_LT(around_mean, 0.3f * shape.peak) << "the outline is the brightest thing about it";
  }
  EXPECT_EQ(kinds, 13) << shots.run.Describe();
}

// Look tunables set badly on the command line: values outside the registry's range or not
// finite are refused with one line naming each (the registry guards the command line), and a
// value the registry allows but a draw cannot use (a light map that keeps all of itself never
// fades) is drawn with the nearest sane value and one warning. The frame is still a picture,
// neither black nor white.
TEST(PlayFieldLook, BadLookTunablesDrawWithTheNearestSaneValueAndOneWarningEach) {
  TempDir dir;
  const Shots shots = RunShots(dir, "bad",
                               {"--run_command=scene_enemy_row",
                                "--set_var=background_warp_weight=1,glow_half_width=nan,"
                                "grid_brightness=-4,overlay_weight=inf"},
                               {90}, true);
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  const FramePixels& p = shots.frames.at(90);
  ASSERT_FALSE(p.empty());
  const float mean = BoxMean(p, 0, kWidth, 0, kHeight);
  EXPECT_GT(mean, 3.0f) << "not black";
  EXPECT_LT(BoxShareAbove(p, 0, kWidth, 0, kHeight, 250.0f), 0.05f) << "not white";
  const std::string& all = shots.run.log;
  const auto count = [&all](const std::string& text) {
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("background_warp_weight = 1 is outside 0..0.9; drawing with 0.9"), 1u)
      << shots.run.Describe();
  for (const char* refused : {"'glow_half_width=nan' refused", "'grid_brightness=-4' refused",
                              "'overlay_weight=inf' refused"}) {
    EXPECT_GE(count(refused), 1u) << refused << "\n" << shots.run.Describe();
  }
}

}  // namespace
