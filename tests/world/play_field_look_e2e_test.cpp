// How the play field reads in the real program's frames: in a game of the first mode at rest,
// flying and firing, and bombing, the wall band is lit along all four sides, the lattice shows
// in an empty quarter of the arena and the light of a stream of shots stays a trail; in a game of
// four joined from the join page with the ships in the corners, the arena fills the screen's
// height and every ship's outline stands in its corner; every enemy kind spans at least 16
// pixels with its outline the brightest part of it; and colour and size tunables set out of range
// draw a picture, with one warning each.
//
// The scene camera shows one world unit per pixel at 1280 x 720 with the arena (1000 x 660) whole
// on screen, so the arena's outline lies near x = 140 and 1140, y = 30 and 690, give or take the
// view's small lean toward the ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_pixels.h"

namespace {

using prismora::test::FramePixels;
using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
const std::string kTimelines = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/";

// The lattice's pitch on screen: 132 cells over the arena's 1000 units, one pixel a unit.
constexpr float kLatticePitch = 1000.0f / 132.0f;

struct Shots {
  RunResult run;
  std::map<int, FramePixels> frames;
};

// Runs the program (or the harness) drawing only the screenshot frames.
Shots RunShots(const TempDir& dir, const std::string& name, std::vector<std::string> args,
          const std::vector<int>& frames, bool harness = false) {
  RunOptions options;
  if (harness) options.program = WORLD_HARNESS_EXE;
  // A hang guard sized for the ci build; unoptimised builds take their work factor longer.
  options.timeout = std::chrono::seconds(280) * prismora::test::kBuildWorkFactor;
  std::string list;
  for (int f : frames) list += (list.empty() ? "" : ",") + std::to_string(f);
  const auto folder = dir / name;
  args.insert(args.end(), {"--frame_pacing=false", "--virtual_clock=true",
                           "--draw_only_screenshot_frames=true", "--screenshot_frames=" + list,
                           "--exit_after_frames=" + std::to_string(frames.back() + 1),
                           "--screenshot_dir=" + folder.string()});
  options.args = args;
  Shots shots{RunProgram(options), {}};
  EXPECT_FALSE(shots.run.timed_out) << name << ": " << shots.run.Describe();
  for (int f : frames) {
    char file[32];
    std::snprintf(file, sizeof(file), "frame-%06d.png", f);
    shots.frames.emplace(f, FramePixels(ReadFile(folder / file), kWidth, kHeight));
  }
  return shots;
}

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

// The top and bottom walls are searched along columns clear of the HUD's texts (score, lives and
// timer, the multiplier and bombs, the comparison).
const std::vector<std::pair<int, int>> kClearOfHud = {{180, 460}, {840, 1100}};

struct Walls {
  Band top, bottom, left, right;
};

Walls FindWalls(const FramePixels& p) {
  return {BrightestRow(p, 0, 90, kClearOfHud), BrightestRow(p, 630, 720, kClearOfHud),
          BrightestColumn(p, 80, 200, 150, 570), BrightestColumn(p, 1080, 1200, 150, 570)};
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
    {175, 620, 70, 340}, {660, 1105, 70, 340}, {175, 620, 380, 650}, {660, 1105, 380, 650}};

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

// The first-mode game: resting (320), flying and firing (440, after 110 frames of fire), the
// bomb's blast growing (490).
TEST(PlayFieldLook, AGameOfTheFirstModeShowsItsWallsAndLatticeAndTrailsStayTrails) {
  TempDir dir;
  const Shots shots = RunShots(dir, "mode0", {"--input_replay=" + kTimelines + "look-road-mode0.txt"},
                          {320, 440, 490});
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  // A frame the run never wrote stops the test here, before its pixels are read.
  ASSERT_NO_FATAL_FAILURE(ExpectRestingFieldLit(shots.frames.at(320), "at rest", shots.run));
  ASSERT_NO_FATAL_FAILURE(
      ExpectRestingFieldLit(shots.frames.at(440), "flying and firing", shots.run));
  ASSERT_NO_FATAL_FAILURE(ExpectRestingFieldLit(shots.frames.at(490), "bombing", shots.run));
  const FramePixels& firing = shots.frames.at(440);
  ASSERT_FALSE(firing.empty()) << shots.run.Describe();
  EXPECT_LT(BoxShareAbove(firing, 0, kWidth, 0, kHeight, kLitLevel), 1.0f / 3.0f)
      << "a stream of shots lights a trail, not the screen";
}

// Four ships joined from the join page fly into the corners: the arena spans the screen's height
// and each corner holds a ship's outline.
TEST(PlayFieldLook, FourPlayersInTheCornersSeeTheWholeArenaAndEveryShip) {
  TempDir dir;
  const Shots shots = RunShots(
      dir, "four", {"--log_level=debug", "--input_replay=" + kTimelines + "look-road-four.txt"},
      {460});
  ASSERT_EQ(shots.run.exit_status, 0) << shots.run.Describe();
  EXPECT_TRUE(shots.run.LogHas("slots 4, sides 4")) << shots.run.Describe();
  const FramePixels& p = shots.frames.at(460);
  ASSERT_FALSE(p.empty());
  const Walls w = FindWalls(p);
  const int span = w.bottom.at - w.top.at;
  EXPECT_GE(span, static_cast<int>(0.85f * kHeight)) << "top " << w.top.at << ", bottom "
                                                      << w.bottom.at;
  std::printf("[look] four players: arena from row %d to %d (%d rows, %.0f%% of the height)\n",
              w.top.at, w.bottom.at, span, 100.0f * span / kHeight);
  // Each ship stopped by its side wall, in the quarter of the side nearest its corner and clear
  // of the HUD's rows: its outline in the box from 12 pixels inside that wall (clear of the wall
  // band) 200 pixels in, and from row 90 (or the bottom wall) 240 rows toward the middle. An
  // outline pixel is brighter than the lattice and the glows can be (the orange ship's lines
  // measure about 145, the lattice's brightest lines under 110).
  const int x_left = w.left.at, x_right = w.right.at, y_bottom = w.bottom.at;
  const Quarter corners[4] = {{x_left + 12, x_left + 200, 90, 330},
                              {x_right - 200, x_right - 12, 90, 330},
                              {x_left + 12, x_left + 200, y_bottom - 240, y_bottom - 12},
                              {x_right - 200, x_right - 12, y_bottom - 240, y_bottom - 12}};
  for (const Quarter& c : corners) {
    SCOPED_TRACE(::testing::Message() << "corner box at " << c.x0 << ", " << c.y0);
    const float outline = BoxShareAbove(p, c.x0, c.x1, c.y0, c.y1, 125.0f);
    EXPECT_GE(outline * (c.x1 - c.x0) * (c.y1 - c.y0), 30.0f) << "a ship's outline";
  }
}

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
