// The real program running the title's start and frame loop headless: the start-up order, the
// frames it presents (repeatable under the virtual clock, with and without replayed pads) and the
// disc-error path when the data module is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "runtime/gpu/device_picture.h"
#include "tests/support/e2e.h"
#include "tests/support/frame_digests.h"

namespace {

using prismora::test::BinFolder;
using prismora::test::DrawingRunTimeout;
using prismora::test::LogMatchGroups;
using prismora::test::NullDeviceDigestArgs;
using prismora::test::ReadFrameDigests;
using prismora::test::ReadFile;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::SameFrameDigests;
using prismora::test::TempDir;
using prismora::test::WriteFile;

// The default limit is a hang guard sized for the ci build; unoptimised builds take their work
// factor longer.
RunResult RunTitle(std::vector<std::string> args,
                   std::chrono::seconds timeout = std::chrono::seconds(120) *
                                                  prismora::test::kBuildWorkFactor) {
  RunOptions options;
  args.push_back("--frame_pacing=false");
  args.push_back("--virtual_clock=true");
  options.args = std::move(args);
  options.timeout = timeout;
  return RunProgram(options);
}

// The "game_init step N: routine" lines of the log, in log order.
std::vector<std::string> StartUpTrace(const std::string& log) {
  std::vector<std::string> steps;
  const std::regex line(R"(\[title\] \[debug\] game_init step (\d+): (.+))");
  for (const std::vector<std::string>& m : LogMatchGroups(log, line)) {
    steps.push_back(m[1] + " " + m[2]);
  }
  return steps;
}

TEST(TitleLoop, StartUpRunsTheTwentyStepsInOrderAndSaysOnceWhatIsNotBuilt) {
  // The title's start-up is the point, not the picture: the null device spares the software
  // rendering.
  const RunResult run = RunTitle({"--log_level=debug", "--exit_after_frames=5", "--gpu_plugin="});
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::vector<std::string> expected = {
      "1 _controlfp",         "2 input_init",
      "3 strings_choose_language_and_load", "4 rng_seed",
      "5 renderer_init",      "6 module_load_startup",
      "7 text_init",          "8 particle_pool_init",
      "9 debris_system_init", "10 background_points_init",
      "11 grid_create",       "12 platform_init",
      "13 online_init",       "14 session_init",
      "15 music_control_poll_thread", "16 render_targets_create",
      "17 cell grids",        "18 arena_setup",
      "19 shader_constants_set", "20 audio_init",
  };
  EXPECT_EQ(StartUpTrace(run.log), expected) << run.Describe();
  // The virtual clock starts at 0, so the seed is 1.
  EXPECT_TRUE(run.LogHas("game seed 1 from tick count 0")) << run.Describe();
  // The frames ran and the window-close path ended the run.
  EXPECT_TRUE(run.LogHas("First frame presented")) << run.Describe();
  EXPECT_TRUE(run.LogHas("Title terminated; hard-exiting process.")) << run.Describe();
}

// What a frame must look like to be the renderer's output and not garbage: the full back-buffer
// size, fully opaque, and mostly one background colour (uninitialised memory has no dominant
// colour; a frame of this game is mostly its dark background).
void ExpectSaneFrame(const std::string& png) {
  std::vector<uint32_t> argb;
  std::string fault;
  ASSERT_TRUE(zev::gpu::DecodePicture(reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                      1280, 720, &argb, &fault))
      << fault;
  size_t translucent = 0;
  std::map<uint32_t, size_t> colours;
  for (uint32_t pixel : argb) {
    if ((pixel >> 24) != 0xFF) ++translucent;
    ++colours[pixel];
  }
  EXPECT_EQ(translucent, 0u) << "the presented frame is opaque everywhere";
  size_t dominant = 0;
  for (const auto& [colour, count] : colours) dominant = std::max(dominant, count);
  EXPECT_GE(dominant * 2, argb.size()) << colours.size() << " colours, none covering half the frame";
}

// Each case is its own test. The first run draws on the software rasteriser for the picture the
// sanity check looks at; the second runs on the null device. Both write frame digests, which
// agree frame for frame when the runs handed the graphics device the same calls and bytes: the
// back end does not enter them. The replayed pads run fewer frames.
struct RepeatCase {
  const char* what;
  int frames;
  const char* timeline;  // empty: no replay
};
const RepeatCase kRepeatCases[] = {
    {"NoPads", 180, ""},
    {"ReplayedPads", 150,
     "# the first pad joins, presses A, then moves the left stick\n"
     "10 0 - 0 0 0 0 0 0 1\n"
     "60 0 A 0 0 0 0 0 0 1\n"
     "90 0 - 20000 -12000 0 0 0 255 1\n"
     "120 1 START 0 0 0 0 0 0 1\n"},
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.what; }

class TitleLoopRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(TitleLoopRepeat, FramesEndThroughTheClosePathAndTwoRunsPresentTheSameFrames) {
  const RepeatCase& c = GetParam();
  TempDir dir;
  std::vector<std::vector<std::string>> digests;
  for (int run_index = 0; run_index < 2; ++run_index) {
    const bool drawn = run_index == 0;
    const auto shots = dir / "shots";
    const auto digest_file = dir / ("run" + std::to_string(run_index) + ".txt");
    // The front end's full-screen intro pictures are not the dark background the sanity check
    // looks for: the frame is checked without the front end's layer.
    std::vector<std::string> args = {"--exit_after_frames=" + std::to_string(c.frames),
                                     "--set_var=show_front_end=0"};
    if (drawn) {
      args.push_back("--gpu_frame_digest_file=" + digest_file.string());
      args.push_back("--screenshot_frames=" + std::to_string(c.frames - 1));
      args.push_back("--screenshot_dir=" + shots.string());
    } else {
      const auto null_device = NullDeviceDigestArgs(digest_file);
      args.insert(args.end(), null_device.begin(), null_device.end());
    }
    if (*c.timeline != '\0') {
      WriteFile(dir / "pads.txt", c.timeline);
      args.push_back("--input_replay=" + (dir / "pads.txt").string());
    }
    // The drawn run draws every frame: a frame not drawn reaches no back end and writes no
    // digest, and the digests are compared frame for frame.
    const RunResult run = drawn ? RunTitle(args, DrawingRunTimeout(c.frames, c.frames))
                                : RunTitle(args);
    ASSERT_EQ(run.exit_status, 0) << run.Describe();
    EXPECT_TRUE(run.LogHas("Window closing, shutting down...")) << run.Describe();
    if (drawn) {
      const auto png = shots / fmt::format("frame-{:06}.png", c.frames - 1);
      ASSERT_TRUE(std::filesystem::exists(png)) << run.Describe();
      ExpectSaneFrame(ReadFile(png));
    }
    digests.push_back(ReadFrameDigests(digest_file));
  }
  EXPECT_TRUE(SameFrameDigests(digests[0], digests[1], static_cast<size_t>(c.frames)));
}

INSTANTIATE_TEST_SUITE_P(TitleLoop, TitleLoopRepeat, ::testing::ValuesIn(kRepeatCases),
                         [](const auto& info) { return std::string(info.param.what); });

// A missing file is said once on standard error, by the message that names it; a damaged one
// also gets the line that says what is wrong with it.
TEST(TitleLoop, MissingOrDamagedGameDataTakesTheDiscErrorPathNamingTheFile) {
  const struct {
    const char* what;
    const char* file;      // under the game data folder
    const char* contents;  // null: the file is removed
    const char* named;     // the file as the system's message names it
    size_t error_lines;    // lines on standard error
  } cases[] = {
      {"missing data module", "data.flsk", nullptr, "game:\\data.flsk", 1},
      {"damaged data module", "data.flsk", "FLSK but nothing a loader can use", "game:\\data.flsk",
       2},
      {"missing start-up picture", "media/frontend_wide.png", nullptr,
       "game:\\media\\frontend_wide.png", 1},
      {"damaged start-up picture", "media/frontend_panel.png", "not a picture",
       "game:\\media\\frontend_panel.png", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto game = dir / "game";
    std::filesystem::copy(BinFolder() / "game", game, std::filesystem::copy_options::recursive);
    if (c.contents == nullptr) {
      ASSERT_TRUE(std::filesystem::remove(game / c.file));
    } else {
      WriteFile(game / c.file, c.contents);
    }
    // The bound only guards against a hang: headless, the path ends the process at once.
    const RunResult run = RunTitle({"--game_data_root=" + game.string()}, std::chrono::seconds(30));
    EXPECT_FALSE(run.timed_out) << run.Describe();
    EXPECT_EQ(run.signal, 0) << run.Describe();
    EXPECT_EQ(run.exit_status, 1) << run.Describe();
    EXPECT_TRUE(run.LogHas(std::string("Message box: The game data cannot be read. File: ") + c.named))
        << run.Describe();
    EXPECT_FALSE(run.LogHas("First frame presented")) << run.Describe();
    EXPECT_EQ(static_cast<size_t>(std::count(run.err.begin(), run.err.end(), '\n')), c.error_lines)
        << run.err;
  }
}

// Whether a child process of this one maps every file of the folder (views show in its maps).
bool AChildMapsAll(const std::filesystem::path& folder) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (long pid = 0; children >> pid;) {
      std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
      std::set<std::string> mapped;
      for (std::string line; std::getline(maps, line);) {
        if (const size_t at = line.find(folder.string()); at != std::string::npos) {
          mapped.insert(line.substr(at));
        }
      }
      size_t unmapped = 0;
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        unmapped += mapped.contains(entry.path().string()) ? 0 : 1;
      }
      if (!mapped.empty() && unmapped == 0) return true;
    }
  }
  return false;
}

// Pictures cut short on disk while the game runs (an in-place copy over the game data): their
// texels, mapped from the files and read at a first draw and again after idle textures are
// dropped, read as zeros where lost, and the game plays on to its end instead of a bus error.
TEST(TitleLoop, PicturesCutShortWhileItRunsReadAsZerosAndTheGamePlaysOn) {
  // The cut lands between the pictures' loads and their first draw unless this process is held
  // up past the start-up's remaining steps: a run whose draws all came first read nothing cut,
  // proves nothing, and is made again.
  bool read_cut = false;
  for (int attempt = 0; attempt < 5 && !read_cut; ++attempt) {
    TempDir dir;
    const auto game = dir / "game";
    std::filesystem::copy(BinFolder() / "game", game, std::filesystem::copy_options::recursive);
    const std::filesystem::path media = game / "media";
    bool cut = false;
    RunOptions options;
    options.args = {"--game_data_root=" + game.string(), "--frame_pacing=false",
                    "--virtual_clock=true", "--exit_after_frames=20"};
    // Cut once every picture is mapped (all are loaded before the first frame), so every load
    // succeeded and what reads them comes after.
    const RunResult run = RunCuttingFiles(
        options, media, [](const std::filesystem::path&) { return true; },
        [&] { return AChildMapsAll(media); }, &cut);
    ASSERT_TRUE(cut) << run.Describe();
    ASSERT_EQ(run.signal, 0) << run.Describe();
    ASSERT_EQ(run.exit_status, 0) << run.Describe();
    read_cut = run.ErrHas("media\\frontend_wide.png' was cut short on disk while in use");
  }
  EXPECT_TRUE(read_cut) << "no run drew a picture after it was cut";
}

}  // namespace
