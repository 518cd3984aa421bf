// The real program's presentation, run headless: the run ends after N frames through the window's
// close path with and without a graphics system, screenshots land as PNG files, and a graphics
// system that cannot start ends the run with its message and status 1.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;

// The limits only end a run that does not end by itself; the checks are its status and log. A run
// that goes on past its frames (pacing is off) works without pause and passes the processor-time
// limit: 60 frames on the software rasteriser take about 16 s of it, a little more on a loaded
// machine. One that waits for ever passes the wall limit, which leaves a loaded machine, where
// the same run can wait a minute for cores, room to spare, and both runs of a test inside the
// test's own time-out.
constexpr auto kWorkLimit = std::chrono::seconds(60);
constexpr auto kHangLimit = std::chrono::seconds(120);

RunResult RunHeadless(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  RunOptions options;
  args.push_back("--frame_pacing=false");
  options.args = std::move(args);
  options.env = std::move(env);
  options.timeout = kHangLimit;
  options.cpu_limit = kWorkLimit;
  return RunProgram(options);
}

// Width and height from a PNG file's header; (0, 0) when it is not a readable PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::filesystem::path& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return {0, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::pair<uint32_t, uint32_t> size{0, 0};
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    size = {png_get_image_width(png, info), png_get_image_height(png, info)};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return size;
}

TEST(PresentationE2E, ExitAfterFramesClosesLikeTheWindowWithAndWithoutGraphics) {
  for (const char* plugin : {"gl", ""}) {
    SCOPED_TRACE(std::string("gpu_plugin=") + plugin);
    const RunResult run =
        RunHeadless({std::string("--gpu_plugin=") + plugin, "--exit_after_frames=12"});
    EXPECT_EQ(run.exit_status, 0) << run.Describe();
    const size_t closing = run.log.find("Window closing, shutting down...");
    const size_t terminated = run.log.find("Title terminated; hard-exiting process.");
    ASSERT_NE(closing, std::string::npos) << run.Describe();
    ASSERT_NE(terminated, std::string::npos) << run.Describe();
    EXPECT_LT(closing, terminated);
  }
}

TEST(PresentationE2E, ScreenshotFramesAreWrittenAsPngAndBadEntriesAreNamed) {
  TempDir root;
  // A folder whose name holds a terminal escape: the lines naming the pictures quote it.
  const std::filesystem::path shots = root / "shots\x1b[2J";
  const RunResult run =
      RunHeadless({"--gpu_plugin=gl", "--exit_after_frames=12", "--screenshot_frames=3,x7,10",
                   "--screenshot_dir=" + shots.string()});
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_EQ(PngSize(shots / "frame-000003.png"), std::make_pair(1280u, 720u));
  EXPECT_EQ(PngSize(shots / "frame-000010.png"), std::make_pair(1280u, 720u));
  EXPECT_FALSE(std::filesystem::exists(shots / "frame-000007.png"));
  EXPECT_TRUE(run.LogHas("screenshot_frames: 'x7' is not a frame number")) << run.Describe();
  EXPECT_TRUE(run.LogHas("Screenshot written: " + root.path().string() +
                         "/shots\\x1B[2J/frame-000003.png\n"))
      << run.Describe();
  EXPECT_EQ(run.log.find('\x1b'), std::string::npos) << run.Describe();
}

TEST(PresentationE2E, GraphicsThatCannotStartEndTheRunWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string message;
  };
  const Case cases[] = {
      {{"--gpu_plugin=vulkan"}, {}, "Failed to load GPU plugin 'vulkan'. See log for details."},
      // SDL's dummy driver has no OpenGL: one line says so and what to do.
      {{"--gpu_plugin=gl"},
       {{"SDL_VIDEODRIVER", "dummy"}},
       "Graphics presentation setup failed: C00000BB: OpenGL is not available with the 'dummy' "
       "video driver (SDL: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult run = RunHeadless(c.args, c.env);
    EXPECT_EQ(run.exit_status, 1) << run.Describe();
    EXPECT_TRUE(run.LogHas("[core] [error] " + c.message)) << run.Describe();
    EXPECT_FALSE(run.LogHas("Window closing")) << run.Describe();
    if (c.message.starts_with("Graphics presentation")) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line\n" << run.err;
    }
  }
}

}  // namespace
