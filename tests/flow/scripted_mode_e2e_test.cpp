// The scripted mode played by the real program: from boot on a profile with every mode unlocked
// (tests/e2e/fixtures/all_modes), the mode page's last tile starts it; the stage map brings in the
// first stage, whose every command runs while the ship loops and fires (kept alive, so the whole
// stage plays); the stage then ends by its debug command, and the map announces the second stage
// and zooms into it. No script line is reported: the shipped scripts load as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace scripted_mode_e2e_test {

using prismora::test::LogTrace;
using prismora::test::ReplayOptions;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;

namespace fs = std::filesystem;

const std::string kData = PRISMORA_TEST_DATA_DIR;
// The first stage's last command runs at about frame 1650; the stage is ended at 1700, and the
// second stage begins about 300 frames later, once the pickups are gone and the map has shown it.
constexpr int kFrames = 2300;

size_t Count(const std::vector<std::string>& lines, const std::regex& re) {
  size_t n = 0;
  for (const std::string& line : lines) n += std::regex_search(line, re) ? 1 : 0;
  return n;
}

TEST(ScriptedModeRoad, FromTheModePageThroughTheFirstStageIntoTheSecond) {
  TempDir root;
  fs::copy(fs::path(kData) / "e2e" / "fixtures" / "all_modes", root.path(),
           fs::copy_options::recursive);
  // The traces need no pixels: the null device keeps the run quick.
  RunOptions options = ReplayOptions(
      {.timeline = kData + "/e2e/scripted-road.txt",
       .frames = kFrames,
       .log_level = "debug",
       .user_data_root = root.path(),
       .extra = {"--set_var=player_invulnerable=1",
                 "--run_command=script_debug_end_stage_1@1700"}});
  options.timeout = std::chrono::seconds(420);
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();

  const std::vector<std::string> game = LogTrace(run.log, {"game"});
  ASSERT_EQ(Count(game, std::regex(R"(game start: mode 2 \(stages\))")), 1u) << run.Describe();
  EXPECT_EQ(Count(game, std::regex("wave script")), 0u) << "no script line is reported";

  // Every command of the first stage runs, in order, and then the stage ends.
  const std::regex command(R"(scripted stage 0 runs command (\d+) of (\d+))");
  std::vector<int> order;
  int total = 0;
  for (const std::string& line : game) {
    std::smatch m;
    if (std::regex_search(line, m, command)) {
      order.push_back(std::stoi(m[1].str()));
      total = std::stoi(m[2].str());
    }
  }
  ASSERT_GT(total, 0) << run.Describe();
  ASSERT_EQ(static_cast<int>(order.size()), total);
  for (int i = 0; i < total; ++i) EXPECT_EQ(order[i], i + 1);
  EXPECT_EQ(Count(game, std::regex("scripted stage 0 finished")), 1u) << run.Describe();
  EXPECT_EQ(Count(game, std::regex("scripted stage 1 begins")), 1u) << run.Describe();

  // The stage cues: two zooms (76), the stage's end (67 then 68), and the map's cells flying in
  // twice (73, twenty each time).
  const std::vector<std::string> cues = LogTrace(run.log, {"cue"});
  EXPECT_EQ(Count(cues, std::regex(R"(cue 76$)")), 2u);
  EXPECT_EQ(Count(cues, std::regex(R"(cue 68$)")), 1u);
  EXPECT_EQ(Count(cues, std::regex(R"(cue 73$)")), 40u);
  EXPECT_GE(Count(cues, std::regex(R"(cue 66$)")), 20u) << "the stage clock ticks each second";
}

}  // namespace scripted_mode_e2e_test
