// The main road walked by the real program from boot on a fresh profile: the pages the front end
// opens (the `menu` trace), the same in two runs with the same frames drawn, and the sign-in screen instead of a game for a
// pad nobody is signed in on.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/frame_digests.h"

namespace main_road_e2e_test {

using prismora::test::LogMatches;
using prismora::test::ReplayOptions;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::ReadFrameDigests;
using prismora::test::RunResult;
using prismora::test::SameFrameDigests;

namespace fs = std::filesystem;

const std::string kTimeline = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/main-road.txt";
const std::string kExitTimeline = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/exit-road.txt";
const std::string kResultsTimeline =
    std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/results-road.txt";
const std::string kOptionsTimeline =
    std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/options-road.txt";
const std::string kJoinTimeline = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/join-road.txt";
// Past the last press and the game-over hold that follows it.
constexpr int kFrames = 600;
// Just past the main menu's Play.
constexpr int kAfterPlay = 170;

RunResult Walk(int frames, std::vector<std::string> extra = {},
               const std::string& timeline = kTimeline) {
  // The trace needs no pixels: the null device keeps the walk quick.
  RunOptions options = ReplayOptions(
      {.timeline = timeline, .frames = frames, .log_level = "debug", .extra = std::move(extra)});
  options.timeout = std::chrono::seconds(280);
  return RunProgram(options);
}

// The pages in the order they opened: "page P title T items [...]".
std::vector<std::string> PageTrace(const std::string& log) {
  return LogMatches(log,
                    std::regex(R"(\[menu\] \[debug\] (page \d+ title \d+ items \[[0-9 ]*\]))"));
}

// True when `wanted` appear in `trace` in this order (other pages may lie between).
bool InOrder(const std::vector<std::string>& trace, const std::vector<std::string>& wanted) {
  size_t next = 0;
  for (const std::string& page : trace) {
    if (next < wanted.size() && page == wanted[next]) ++next;
  }
  return next == wanted.size();
}

TEST(MainRoad, FromBootToTheModePageTheSameInTwoRuns) {
  prismora::test::TempDir dir;
  const fs::path digests[2] = {dir / "first.txt", dir / "second.txt"};
  const RunResult first = Walk(kFrames, {"--gpu_frame_digest_file=" + digests[0].string()});
  ASSERT_EQ(first.exit_status, 0) << first.Describe();
  const std::vector<std::string> trace = PageTrace(first.log);
  EXPECT_TRUE(InOrder(trace, {"page 0 title 0 items []",                  // the intro
                              "page 1 title 0 items [1 2 4 16 5 7]",      // the main menu
                              "page 3 title 0 items [30 33 28 32 31 29]"}))  // the mode page
      << first.Describe();
  EXPECT_FALSE(first.LogHas("XShowSigninUI")) << first.Describe();

  const RunResult second = Walk(kFrames, {"--gpu_frame_digest_file=" + digests[1].string()});
  ASSERT_EQ(second.exit_status, 0) << second.Describe();
  EXPECT_EQ(PageTrace(second.log), trace);
  // The same pages could still be drawn differently: every frame handed to the device must match.
  EXPECT_TRUE(
      SameFrameDigests(ReadFrameDigests(digests[0]), ReadFrameDigests(digests[1]), kFrames));
}

TEST(MainRoad, WithNobodySignedInPlayAsksForTheSignInAndTheMainMenuStays) {
  const RunResult run = Walk(kAfterPlay, {"--profile_signin="});
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::vector<std::string> trace = PageTrace(run.log);
  ASSERT_FALSE(trace.empty()) << run.Describe();
  EXPECT_EQ(trace.back(), "page 1 title 0 items [1 2 4 16 5 7]") << run.Describe();
  EXPECT_TRUE(run.LogHas("XShowSigninUI(1, 0)")) << run.Describe();
}

TEST(MainRoad, ExitWaitsForAJustQueuedWriteAndEndsWithStatusZero) {
  prismora::test::TempDir root;
  // The write is queued at the start behind the profile's two reads; each takes 100 presents, so
  // it is still on its way when "Yes" is chosen at frame 224.
  const RunResult run =
      Walk(1000,
           {"--user_data_root=" + root.path().string(), "--online_delay_frames=100",
            "--run_command=settings_cmd_save"},
           kExitTimeline);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(InOrder(PageTrace(run.log), {"page 1 title 0 items [1 2 4 16 5 7]",
                                           "page 0 title 115 items [23 22]"}))
      << run.Describe();
  EXPECT_TRUE(run.LogHas("The title asked to close its window")) << run.Describe();
  EXPECT_FALSE(run.LogHas("it is lost")) << run.Describe();
  bool saved = false;
  std::error_code ec;
  for (const auto& profile : fs::directory_iterator(root.path() / "profiles", ec)) {
    saved = saved || fs::exists(profile.path() / "settings" / "63E83FFF.bin");
  }
  EXPECT_TRUE(saved) << run.Describe();
}

TEST(MainRoad, AGameOverRecordsTheResultAndShowsTheScorePage) {
  // Two random scores go into the mode's table during the game, then the game ends by command;
  // A on the score page leads back to the mode page.
  const RunResult run =
      Walk(600,
           {"--run_command=hiscore_cmd_random_1@240,hiscore_cmd_random_0@241,"
            "player_cmd_game_over@300"},
           kResultsTimeline);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("run_command: ran player_cmd_game_over@300")) << run.Describe();
  EXPECT_TRUE(run.LogHas("frame 300: game over hold 3.00 s (reason 2)")) << run.Describe();
  EXPECT_TRUE(run.LogHas("result: mode 0 score 0 kills 0 awards 0x0 saved 0")) << run.Describe();
  EXPECT_TRUE(run.LogHas("results step (reason 2): dialog")) << run.Describe();
  EXPECT_TRUE(run.LogHas("score page: mode 0, board 0, first friends' row 0")) << run.Describe();
  const std::vector<std::string> trace = PageTrace(run.log);
  EXPECT_TRUE(InOrder(trace, {"page 0 title 0 items [30]",                     // the help page
                              "page 0 title 0 items []",                       // the score page
                              "page 3 title 0 items [30 33 28 32 31 29]"}))    // back: modes
      << run.Describe();
}

TEST(MainRoad, EveryOptionPageOpensAndLeavingSavesTheChanges) {
  prismora::test::TempDir root;
  const RunResult run = Walk(520, {"--user_data_root=" + root.path().string()}, kOptionsTimeline);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::string list = "page 4 title 5 items [15 17 18 19]";
  EXPECT_TRUE(InOrder(PageTrace(run.log),
                      {"page 1 title 0 items [1 2 4 16 5 7]", list,
                       "page 9 title 66 items [30 33 28 32 31 29]", list,  // help topics
                       "page 0 title 0 items [12 13 14]", list,            // controls
                       "page 0 title 18 items [11 10 26]", list,           // volume
                       "page 0 title 0 items []", list,                    // credits
                       "page 1 title 0 items [1 2 4 16 5 7]"}))
      << run.Describe();
  // The stored record ends the settings file: the first control option set beside the default
  // one, the first volume one step down from its default.
  std::vector<uint8_t> record;
  std::error_code ec;
  for (const auto& profile : fs::directory_iterator(root.path() / "profiles", ec)) {
    std::ifstream in(profile.path() / "settings" / "63E83FFF.bin", std::ios::binary);
    record.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GE(record.size(), 48u) << run.Describe();
  const uint8_t* r = record.data() + record.size() - 48;
  auto word = [r](int k) {
    return uint32_t(r[k]) << 24 | uint32_t(r[k + 1]) << 16 | uint32_t(r[k + 2]) << 8 | r[k + 3];
  };
  EXPECT_EQ(word(0), 0x3u);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(word(4)), 0.7f);
}

TEST(MainRoad, TwoPadsJoinAndAMultiplayerGameStartsWithTwoPlayers) {
  const RunResult run = Walk(300, {}, kJoinTimeline);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(InOrder(PageTrace(run.log),
                      {"page 1 title 0 items [1 2 4 16 5 7]",
                       "page 6 title 0 items [30 33 28 30 33 28 32 31 29 32 31 29 24 24 24 24 25 "
                       "25]"}))
      << run.Describe();
  EXPECT_TRUE(run.LogHas("state 0 -> 1 (claim)")) << run.Describe();
  // The competitive block: each of the two players is a side of its own.
  EXPECT_TRUE(run.LogHas("slots 2, sides 2")) << run.Describe();
}

}  // namespace main_road_e2e_test
