// The real program from boot through a scored game to its leaderboard: the score reaches the
// local store, the mode page's Y opens the mode's online leaderboard, and each of the three views
// shows the row. A second run with a bad store file sets it aside and still works.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <regex>
#include <string>

#include "tests/support/e2e.h"

namespace board_road_e2e_test {

namespace fs = std::filesystem;
using prismora::test::ReadFile;
using prismora::test::ReplayOptions;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;
using prismora::test::WriteFile;

const std::string kTimeline = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/board-road.txt";

RunResult Walk(const fs::path& root) {
  // The log and the store tell the story: the null device keeps the walk quick.
  RunOptions options = ReplayOptions({.timeline = kTimeline,
                                      .frames = 1400,
                                      .log_level = "debug",
                                      .user_data_root = root,
                                      .extra = {"--run_command=player_cmd_game_over@900"}});
  options.timeout = std::chrono::seconds(600);
  return RunProgram(options);
}

TEST(BoardRoad, AScoredGameShowsOnTheModesLeaderboardInEveryView) {
  TempDir root;
  const RunResult run = Walk(root.path());
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  std::smatch m;
  const std::regex stored(R"(Board 0: rating (\d+) of ([0-9A-F]{16}) stored)");
  ASSERT_TRUE(std::regex_search(run.log, m, stored)) << run.Describe();
  const std::string score = m[1].str();
  const std::string xuid = m[2].str();
  EXPECT_NE(score, "0") << "the game scored";
  EXPECT_TRUE(run.LogHas("Online leaderboard page: board 0 (from the mode page)")) << run.Describe();
  EXPECT_TRUE(run.LogHas("Leaderboard view: 1 friends' rows, the page from 0")) << run.Describe();
  EXPECT_TRUE(run.LogHas("Leaderboard view: board 0 around the user, 1 of 1 rows"))
      << run.Describe();
  EXPECT_TRUE(run.LogHas("Leaderboard view: board 0 by rank, 1 of 1 rows")) << run.Describe();
  const std::string boards = ReadFile(root.path() / "online" / "leaderboards.txt");
  EXPECT_NE(boards.find("0 " + xuid + " " + score + " 1 "), std::string::npos) << boards;
}

TEST(BoardRoad, ABadRowIsNamedCopiedAsideAndTheOtherRowsStay) {
  TempDir root;
  const fs::path store = root.path() / "online" / "leaderboards.txt";
  const std::string text = "0 A000000000000001 500 1 Ada\n7 B000000000000002 10 2 Bob\n";
  WriteFile(store, text);
  RunOptions options;
  options.args = {"--frame_pacing=false", "--virtual_clock=true", "--exit_after_frames=3",
                  "--user_data_root=" + root.path().string(), "--gpu_plugin="};
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("leaderboards.txt':2: the board is not 0 to 5: '7 B000000000000002 10 2 "
                         "Bob'"))
      << run.Describe();
  EXPECT_TRUE(run.LogHas("copied aside as leaderboards.txt.bad")) << run.Describe();
  fs::path aside = store;
  aside += ".bad";
  EXPECT_EQ(ReadFile(aside), text);
  EXPECT_NE(ReadFile(store).find("0 A000000000000001 500 1 Ada\n"), std::string::npos)
      << "the good row stays";
}

// Two copies on one user folder, each ending a scored game: each copy's row is on disk
// afterwards, or that copy said once that the folder was in use and stored nothing. Which of the
// two the copies come to depends on how their starts overlap; either keeps every row it claims.
TEST(BoardRoad, TwoCopiesOnOneFolderLoseNoRowWithoutAWord) {
  TempDir root;
  std::future<RunResult> first = std::async(std::launch::async, [&] { return Walk(root.path()); });
  std::future<RunResult> second = std::async(std::launch::async, [&] { return Walk(root.path()); });
  const RunResult runs[] = {first.get(), second.get()};
  const std::string boards = ReadFile(root.path() / "online" / "leaderboards.txt");
  const std::regex stored(R"(Board 0: rating (\d+) of ([0-9A-F]{16}) stored)");
  int kept_out = 0;
  for (const RunResult& run : runs) {
    ASSERT_EQ(run.exit_status, 0) << run.Describe();
    const auto in_use = prismora::test::LogMatches(
        run.log, std::regex("in use by another copy of the game \\(process (\\d+)\\); this copy "
                            "saves nothing"));
    std::smatch m;
    if (!in_use.empty()) {
      ++kept_out;
      EXPECT_EQ(in_use.size(), 1u) << run.Describe();
      EXPECT_FALSE(std::regex_search(run.log, m, stored)) << run.Describe();
      EXPECT_TRUE(run.LogHas("run_command: ran player_cmd_game_over@900"))
          << "it played to its game's end: " << run.Describe();
      continue;
    }
    ASSERT_TRUE(std::regex_search(run.log, m, stored)) << run.Describe();
    EXPECT_NE(boards.find("0 " + m[2].str() + " "), std::string::npos)
        << "its row is on disk: " << boards << run.Describe();
  }
  EXPECT_LE(kept_out, 1) << "the folder was free for one of them";
}

}  // namespace board_road_e2e_test
