// The system screens in the real program, driven by a pad timeline over the main menu: the
// sign-in screen, the achievements and a player's gamer card each open and close with the pads,
// the title does not act on what the pads do under them, and the first profile takes the
// language's word for a player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace system_screens_e2e_test {

using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;
using prismora::test::WriteFile;

const std::string kTimeline =
    std::string(PRISMORA_TEST_DATA_DIR) + "/ui/fixtures/system-screens.txt";

RunResult RunInRoot(const TempDir& root, std::vector<std::string> args) {
  RunOptions options;
  options.args = {"--frame_pacing=false", "--virtual_clock=true", "--log_level=debug",
                  "--user_data_root=" + (root / "user").string()};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.unset_env = {"USER"};
  options.timeout = std::chrono::seconds(280);
  return RunProgram(options);
}

// The position of the first log line holding `text` at or after `from`, or npos.
size_t At(const RunResult& run, const std::string& text, size_t from = 0) {
  return run.log.find(text, from);
}

TEST(SystemScreens, APadTimelineOpensAndClosesEachAndTheMenuWaitsUnderThem) {
  TempDir root;
  // Ada plays on pad 0 with scores on three boards; pad 1 has nobody signed in.
  WriteFile(root / "user" / "profiles" / "A000000000000001" / "profile.toml",
            "name = 'Ada'\nonline = true\npad = 0\nxuid = 'A000000000000001'\n");
  WriteFile(root / "user" / "online" / "leaderboards.txt",
            "0 A000000000000001 48250 1 Ada\n0 B000000000000002 51900 2 Bob\n"
            "1 A000000000000001 125500 3 Ada\n5 A000000000000001 7710 4 Ada\n");
  WriteFile(root / "user" / "profiles" / "A000000000000001" / "achievements.txt", "2 1765000000\n");
  const RunResult run =
      RunInRoot(root, {"--input_replay=" + kTimeline, "--exit_after_frames=260", "--language=de"});
  ASSERT_EQ(run.exit_status, 0) << run.Describe();

  // Each screen opens, then closes on the B of the timeline (released at 127, 177 and 247).
  struct Screen {
    const char* opened;
    const char* closed;
    int closed_after;
  };
  const Screen screens[] = {
      {"sign-in screen opened", "sign-in screen closed after frame ", 126},
      {"achievements overlay opened", "achievements overlay closed after frame ", 176},
      {"Gamer card shown: 'Ada'", "gamer card closed after frame ", 246},
  };
  size_t from = 0;
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.opened);
    const size_t opened = At(run, s.opened, from);
    ASSERT_NE(opened, std::string::npos) << run.Describe();
    const size_t closed = At(run, s.closed, opened);
    ASSERT_NE(closed, std::string::npos) << run.Describe();
    const int frame = std::stoi(run.log.substr(closed + std::string(s.closed).size()));
    EXPECT_GE(frame, s.closed_after) << "a screen closes on B's release, not its press";
    EXPECT_LE(frame, s.closed_after + 3);
    from = closed;
  }
  // Pad 1's down at frame 115 went to the sign-in screen: the main menu's cursor first moves at
  // pad 0's downs after it closed, and the three of them reach Achievements.
  const size_t first_move = At(run, "cursor 0 -> 1 (item 2)");
  ASSERT_NE(first_move, std::string::npos) << run.Describe();
  EXPECT_GT(first_move, At(run, "sign-in screen closed"));
  // Pad 0's down at frame 165 moved through the achievements, not the menu under them.
  EXPECT_FALSE(run.LogHas("cursor 3 -> 4")) << run.Describe();
  EXPECT_GT(At(run, "cursor 3 -> 2 (item 4)"), At(run, "achievements overlay closed"));
  // B on the card closed the card only: the board page stays, nothing goes back to the list.
  EXPECT_EQ(At(run, "page 8 title 4", At(run, "Gamer card shown")), std::string::npos)
      << run.Describe();
}

TEST(SystemScreens, TheFirstProfileTakesTheLanguagesNameForAPlayer) {
  struct Case {
    const char* language;
    const char* name;
  };
  const Case cases[] = {{"en", "Player"}, {"de", "Spieler"}, {"it", "Giocatore"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    TempDir root;
    const RunResult run = RunInRoot(root, {"--gpu_plugin=", "--exit_after_frames=3",
                                     std::string("--language=") + c.language});
    ASSERT_EQ(run.exit_status, 0) << run.Describe();
    EXPECT_TRUE(run.LogHas(std::string("First start: made profile '") + c.name + "'"))
        << run.Describe();
  }
}

}  // namespace system_screens_e2e_test
