// The real program, headless: the screenshot command run through run_command with a test pattern
// chosen through set_var writes a picture of that pattern under the user data root; a named
// screenshot folder that cannot be written is logged and the game goes on to its last frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

constexpr int kW = 1280;
constexpr int kH = 720;

RunResult RunWithCommand(const std::filesystem::path& user_root, const std::string& vars,
                         const std::vector<std::string>& more_args = {}) {
  RunOptions options;
  options.args = {"--frame_pacing=false",
                  "--virtual_clock=true",
                  "--exit_after_frames=8",
                  "--user_data_root=" + user_root.string(),
                  "--set_var=" + vars,
                  "--run_command=screenshot_command"};
  options.args.insert(options.args.end(), more_args.begin(), more_args.end());
  options.timeout = std::chrono::seconds(120);
  return RunProgram(options);
}

// Blue, green, red of pixel (x, y) of a top-left-origin 24-bit picture of width w.
struct Bgr {
  int b, g, r;
};
Bgr PixelAt(const std::string& tga, int w, int x, int y) {
  const size_t at = 18 + (static_cast<size_t>(y) * w + x) * 3;
  return {static_cast<uint8_t>(tga[at]), static_cast<uint8_t>(tga[at + 1]),
          static_cast<uint8_t>(tga[at + 2])};
}

// Pattern 4's first column: an X per row at (75, 75 + 100 r), red, yellow, green, cyan, blue,
// magenta from the top. Two tiles per side: the picture is 2560 x 1440 and numbered as set.
TEST(ScreenshotCommand, CapturesTheChosenPatternAtTwiceTheSize) {
  TempDir dir;
  const RunResult run =
      RunWithCommand(dir.path(), "test_pattern_mode=4,screenshot_tiles=2,screenshot_number=5");
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::filesystem::path shot = dir / "screenshots" / "screenshot-0005.tga";
  ASSERT_TRUE(std::filesystem::exists(shot)) << run.Describe();
  const std::string tga = ReadFile(shot);
  ASSERT_EQ(tga.size(), 18u + 3u * (2 * kW) * (2 * kH));
  EXPECT_EQ(static_cast<uint8_t>(tga[12]) | static_cast<uint8_t>(tga[13]) << 8, 2 * kW);
  EXPECT_EQ(static_cast<uint8_t>(tga[14]) | static_cast<uint8_t>(tga[15]) << 8, 2 * kH);
  EXPECT_EQ(static_cast<uint8_t>(tga[17]), 0x20);

  const struct {
    const char* hue;
    bool r, g, b;
  } rows[] = {{"red", true, false, false},  {"yellow", true, true, false},
              {"green", false, true, false}, {"cyan", false, true, true},
              {"blue", false, false, true},  {"magenta", true, false, true}};
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(rows[row].hue);
    // The crossing, and a pixel either side of it in the larger picture.
    Bgr lit{0, 0, 0};
    for (int dx = -1; dx <= 1; ++dx) {
      const Bgr p = PixelAt(tga, 2 * kW, 2 * 75 + dx, 2 * (75 + 100 * row));
      lit = {std::max(lit.b, p.b), std::max(lit.g, p.g), std::max(lit.r, p.r)};
    }
    const int strong = std::max({lit.r, lit.g, lit.b});
    EXPECT_GT(strong, 100);
    // Strong channels of the hue stay near the brightest; weak ones clearly below it.
    EXPECT_EQ(lit.r > strong * 3 / 4, rows[row].r) << lit.r << " of " << strong;
    EXPECT_EQ(lit.g > strong * 3 / 4, rows[row].g) << lit.g << " of " << strong;
    EXPECT_EQ(lit.b > strong * 3 / 4, rows[row].b) << lit.b << " of " << strong;
  }
  // Between the first two columns, away from any line, only the bloom's glow remains.
  const Bgr gap = PixelAt(tga, 2 * kW, 2 * 120, 2 * 75);
  EXPECT_LT(std::max({gap.r, gap.g, gap.b}), 100);
  EXPECT_TRUE(run.LogHas("screenshot: wrote")) << run.Describe();
}

// The named folder is taken over the writable user data root: had it been ignored, the picture
// would have landed under the user data root.
TEST(ScreenshotCommand, AnUnwritableScreenshotFolderIsLoggedAndPlayGoesOn) {
  TempDir dir;
  WriteFile(dir / "blocker", "not a folder");
  const std::filesystem::path shots = dir / "blocker" / "shots";
  const RunResult run = RunWithCommand(dir / "user", "test_pattern_mode=2",
                                       {"--screenshot_dir=" + shots.string()});
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("screenshot: 'screenshots:\\screenshot-0000.tga' cannot be written"))
      << run.Describe();
  EXPECT_TRUE(run.LogHas("'" + shots.string() + "' cannot be made")) << run.Describe();
  EXPECT_TRUE(run.LogHas("Window closing, shutting down...")) << run.Describe();
  for (const std::filesystem::path& file : FilesUnder(dir.path())) {
    EXPECT_NE(file.extension(), ".tga") << file;
    EXPECT_NE(file.extension(), ".tmp") << file;
  }
}

}  // namespace
}  // namespace prismora::test
