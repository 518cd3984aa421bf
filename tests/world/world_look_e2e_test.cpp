// The world's look scene in the harness: bursts, debris, texts, shots over the grid and the point
// field run through the real program with its six workers, end in order (the workers joined) and
// log no error (a non-finite grid position or particle vertex would be one in a debug build).
// Drawing only the screenshot frames (and the history their picture needs) gives the same picture
// as drawing every frame, up to the light map's rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "runtime/gpu/device_picture.h"
#include "tests/support/e2e.h"
#include "tests/support/look_shots.h"

namespace {

using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

// The screenshot's size is the output's, whatever the mode draws inside it.
using prismora::test::kShotHeight;
using prismora::test::kShotWidth;

std::string RunWorldScene(const TempDir& dir, const std::string& name, int screenshot_frame,
                          const std::vector<std::string>& extra = {}) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  // Sized from the frames it may draw (all of them, unless only the screenshot's history is): the
  // limit only ends a run that does not end by itself, and stays under the test's own time-out so
  // the run that hung is the one named.
  options.timeout = prismora::test::DrawingRunTimeout(screenshot_frame + 1, screenshot_frame + 1);
  const auto shots = dir / name;
  const std::string frame = std::to_string(screenshot_frame);
  options.args = {"--frame_pacing=false", "--virtual_clock=true",
                  "--run_command=scene_world_effects", "--screenshot_frames=" + frame,
                  "--exit_after_frames=" + std::to_string(screenshot_frame + 1),
                  "--screenshot_dir=" + shots.string()};
  options.args.insert(options.args.end(), extra.begin(), extra.end());
  const auto result = RunProgram(options);
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(result.LogHas("run_command: ran scene_world_effects")) << result.Describe();
  EXPECT_FALSE(result.LogHas("[error]")) << result.Describe();
  char file[32];
  std::snprintf(file, sizeof(file), "frame-%06d.png", screenshot_frame);
  return ReadFile(shots / file);
}

TEST(WorldLook, EffectsSceneRunsCleanAndEndsInOrder) {
  TempDir dir;
  EXPECT_FALSE(RunWorldScene(dir, "shots", 40).empty());
}

// How far the drawn-only picture may stray: the light map is a 16-bit fixed-point target mixed
// back into itself at 0.95 a frame, so its lowest steps can round back to themselves and never
// fade. Light from the undrawn first frames can stay there and move an output pixel by one step
// where it sits on a rounding edge (four channel values at the arena's corner when this was
// written). More is a real fault.
constexpr int kRoundingStep = 1;
constexpr size_t kRoundingPixels = 64;

// Frame 340 is past the first kills' bursts (frame 25 on), which the light map carried for a
// while, and inside the blast (frames 300 to 360); the first 39 frames are not drawn with the hook.
// The standard-definition mode draws fewer pixels; the light map's history is the same.
// The comparison also holds the scene to being repeatable frame for frame: anything that reads
// memory it does not own, or depends on thread timing, shows here as pictures far apart.
TEST(WorldLook, DrawingOnlyTheScreenshotFramesGivesTheSamePicture) {
  TempDir dir;
  // The two runs go side by side: one after the other, on a loaded machine, they could outlast
  // the test's time-out.
  auto every_run = std::async(std::launch::async, [&dir] {
    return RunWorldScene(dir, "every", 340, {"--video_fake_sd=true"});
  });
  const std::string only = RunWorldScene(
      dir, "only", 340, {"--video_fake_sd=true", "--draw_only_screenshot_frames=true"});
  const std::string every = every_run.get();
  std::vector<uint32_t> every_pixels;
  std::vector<uint32_t> only_pixels;
  std::string fault;
  const auto decode = [&](const std::string& png, std::vector<uint32_t>* pixels) {
    return zev::gpu::DecodePicture(reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                   kShotWidth, kShotHeight, pixels, &fault);
  };
  ASSERT_TRUE(decode(every, &every_pixels)) << fault;
  ASSERT_TRUE(decode(only, &only_pixels)) << fault;
  int largest_step = 0;
  size_t pixels_off = 0;
  for (size_t i = 0; i < every_pixels.size(); ++i) {
    int step = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((every_pixels[i] >> shift) & 0xFF);
      const int b = static_cast<int>((only_pixels[i] >> shift) & 0xFF);
      step = std::max(step, std::abs(a - b));
    }
    largest_step = std::max(largest_step, step);
    if (step > 0) ++pixels_off;
  }
  EXPECT_LE(largest_step, kRoundingStep)
      << "the picture changed when only its history was drawn: " << pixels_off << " pixels";
  EXPECT_LE(pixels_off, kRoundingPixels)
      << "the picture changed when only its history was drawn: up to " << largest_step << " steps";
}

}  // namespace
