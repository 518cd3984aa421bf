// The first playable game from boot on a fresh user data root: the front end's main road into
// mode 0, then flying and firing while the timed director sends its waves. The `menu` trace walks
// the pages, the `game` trace shows the start, waves with cue 39 and a rising level and kills, the
// same in two runs, which also draw the same frames; the save check's profile record is on disk. A
// whole game runs to its time limit (the end cues, the hold, the results step, the score page).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_digests.h"

namespace main_road_mode0_e2e_test {

using prismora::test::LogTrace;
using prismora::test::ReadFrameDigests;
using prismora::test::ReplayOptions;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TraceHas;
using prismora::test::SameFrameDigests;
using prismora::test::TempDir;

namespace fs = std::filesystem;

const std::string kTimeline = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/main-road-mode0.txt";
// Past the fourth wave (about frame 870) and the first kills.
constexpr int kOpeningFrames = 950;
// Past the third wave and the first kills: enough for two runs to diverge if anything drifts.
constexpr int kRepeatFrames = 700;
// Past the end at frame 11000 (the game starts at frame 200), the 3 s hold and the results step.
constexpr int kWholeGameFrames = 11400;

using prismora::test::kWholeGameCpuLimit;
using prismora::test::kWholeGameHangLimit;

// `extra`: flags after the usual ones. cpu_limit: none, or the processor time the run may use.
RunResult Play(const fs::path& root, int frames, std::chrono::seconds timeout,
               const std::vector<std::string>& extra = {},
               std::optional<std::chrono::milliseconds> cpu_limit = std::nullopt) {
  // The traces need no pixels: the null device keeps the game quick.
  RunOptions options = ReplayOptions({.timeline = kTimeline,
                                      .frames = frames,
                                      .log_level = "trace",
                                      .user_data_root = root,
                                      .extra = extra});
  options.timeout = timeout;
  options.cpu_limit = cpu_limit;
  return RunProgram(options);
}

std::vector<std::string> Matching(const std::vector<std::string>& trace, const std::regex& re) {
  std::vector<std::string> out;
  for (const std::string& line : trace) {
    if (std::regex_search(line, re)) out.push_back(line);
  }
  return out;
}

// The wave levels in order, from the per-wave lines.
std::vector<int> WaveLevels(const std::vector<std::string>& game) {
  std::vector<int> levels;
  const std::regex wave(R"(wave level (-?\d+), spent)");
  for (const std::string& line : game) {
    std::smatch m;
    if (std::regex_search(line, m, wave)) levels.push_back(std::stoi(m[1].str()));
  }
  return levels;
}

bool ProfileSaved(const fs::path& root) {
  std::error_code ec;
  for (const auto& profile : fs::directory_iterator(root / "profiles", ec)) {
    if (fs::exists(profile.path() / "settings" / "63E83FFF.bin")) return true;
  }
  return false;
}

TEST(MainRoadMode0, FromBootIntoWaves) {
  TempDir root_a;
  const RunResult first = Play(root_a.path(), kOpeningFrames, std::chrono::seconds(280));
  ASSERT_EQ(first.exit_status, 0) << first.Describe();
  const std::vector<std::string> menu = Matching(LogTrace(first.log, {"menu"}),
                                                 std::regex(R"(page \d+ title \d+ items)"));
  const std::vector<std::string> pages = {
      "page 0 title 0 items []",                   // the intro
      "page 1 title 0 items [1 2 4 16 5 7]",       // the main menu
      "page 0 title 0 items []",                   // the save check
      "page 3 title 0 items [30 33 28 32 31 29]",  // the mode page
      "page 0 title 0 items [30]",  // the first mode's help page, which draws its own title
      "page 0 title 0 items []"};   // the in-game page, listed as the game takes over
  ASSERT_EQ(menu.size(), pages.size()) << first.Describe();
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_NE(menu[i].find(pages[i]), std::string::npos);

  const std::vector<std::string> game = LogTrace(first.log, {"game", "cue"});
  EXPECT_TRUE(TraceHas(game, "game start: mode 0 (timed)")) << first.Describe();
  EXPECT_TRUE(TraceHas(game, "state 1 -> 2 (game start)"));
  const std::vector<int> levels = WaveLevels(game);
  ASSERT_GE(levels.size(), 3u) << first.Describe();
  EXPECT_GT(levels.back(), levels.front()) << "kills raise the level";
  EXPECT_EQ(Matching(game, std::regex(R"(\[cue\] \[debug\] cue 39$)")).size(), levels.size());
  EXPECT_TRUE(TraceHas(game, "codes [1 22]")) << "the first wave: a SpinHomer and a Tumbler";
  EXPECT_FALSE(Matching(game, std::regex(R"(second \d+: .* score [1-9])")).empty())
      << "kills score";
  EXPECT_TRUE(ProfileSaved(root_a.path())) << first.Describe();
}

TEST(MainRoadMode0, TwoRunsTraceTheSame) {
  TempDir root_a;
  TempDir root_b;
  TempDir dir;
  const fs::path digests[2] = {dir / "first.txt", dir / "second.txt"};
  const RunResult first = Play(root_a.path(), kRepeatFrames, std::chrono::seconds(140),
                               {"--gpu_frame_digest_file=" + digests[0].string()});
  ASSERT_EQ(first.exit_status, 0) << first.Describe();
  const RunResult second = Play(root_b.path(), kRepeatFrames, std::chrono::seconds(140),
                                {"--gpu_frame_digest_file=" + digests[1].string()});
  ASSERT_EQ(second.exit_status, 0) << second.Describe();
  const std::vector<std::string> trace = LogTrace(first.log, {"game", "cue", "menu"});
  EXPECT_FALSE(WaveLevels(trace).empty()) << first.Describe();
  EXPECT_EQ(LogTrace(second.log, {"game", "cue", "menu"}), trace) << "two runs traced differently";
  // A run that updates the same but draws differently shows only in the frames.
  EXPECT_TRUE(SameFrameDigests(ReadFrameDigests(digests[0]), ReadFrameDigests(digests[1]),
                                    kRepeatFrames));
}

// The test commands run from the command line: 250 Chasers, each with its spawn cue after one
// first-spawn cue. (The registry refuses a count outside 1..250 from the command line; the clamp
// where the actions read it is checked by the unit tests.)
TEST(TestSpawnCommands, MakeTheCountedObjectsFromTheCommandLine) {
  TempDir root;
  RunOptions options;
  options.args = {"--frame_pacing=false", "--virtual_clock=true", "--exit_after_frames=5",
                  "--log_level=debug", "--user_data_root=" + root.path().string(),
                  "--gpu_plugin=", "--set_var=test_spawn_code=2,test_spawn_count=250",
                  "--run_command=test_spawn_random_positions"};
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::vector<std::string> cues = LogTrace(run.log, {"cue"});
  EXPECT_EQ(std::count(cues.begin(), cues.end(), "[cue] [debug] cue 40"), 1) << run.Describe();
  EXPECT_EQ(std::count(cues.begin(), cues.end(), "[cue] [debug] cue 11"), 250);
}

TEST(MainRoadMode0, AWholeGameEndsAtItsTimeLimitAndRecordsItsResult) {
  TempDir root;
  const RunResult run =
      Play(root.path(), kWholeGameFrames, kWholeGameHangLimit, {}, kWholeGameCpuLimit);
  EXPECT_FALSE(run.over_cpu_limit) << run.Describe();
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::vector<std::string> game = LogTrace(run.log, {"game", "cue", "menu"});
  EXPECT_TRUE(TraceHas(game, "end sequence (clock 180.000")) << run.Describe();
  EXPECT_TRUE(TraceHas(game, "game over hold 3.00 s (reason 2)"));
  EXPECT_TRUE(TraceHas(game, "[cue] [debug] cue 1"));
  EXPECT_TRUE(TraceHas(game, "[cue] [debug] cue 37"));
  EXPECT_TRUE(TraceHas(game, "state 2 -> 4 (hold ran out)"));
  EXPECT_TRUE(TraceHas(game, "results step (reason 2): dialog"));
  EXPECT_TRUE(TraceHas(game, "state 4 -> 0 (results recorded)"));
  // No profile write is pending after a plain game, so the dialog hands straight over to the
  // score page.
  EXPECT_TRUE(run.LogHas("result: mode 0 score")) << "the recorded result";
  EXPECT_TRUE(run.LogHas("score page: mode 0, board 0")) << "the score page after the results";
  // Waves come until the end and none after it.
  std::smatch m;
  const std::regex end_line(R"(frame (\d+): end sequence)");
  const std::regex wave_line(R"(frame (\d+): wave level)");
  int end_frame = -1;
  int last_wave = -1;
  for (const std::string& line : game) {
    if (std::regex_search(line, m, end_line)) end_frame = std::stoi(m[1].str());
    if (std::regex_search(line, m, wave_line)) last_wave = std::stoi(m[1].str());
  }
  ASSERT_GT(end_frame, 0);
  constexpr int kTwoWaveIntervals = 2 * 6 * 60;  // frames
  EXPECT_GT(last_wave, end_frame - kTwoWaveIntervals) << "waves up to the last seconds";
  EXPECT_LT(last_wave, end_frame);
  EXPECT_TRUE(ProfileSaved(root.path()));
}

}  // namespace main_road_mode0_e2e_test
