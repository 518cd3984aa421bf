// The other modes' director in the real program: modes 1, 3, 4 and 5, each started from the mode
// page in a run of its own (tests/e2e/other-modes-mode<N>.txt) and flown for eight seconds, bring
// their enemies in with one debug line per event.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace other_modes_e2e_test {

using prismora::test::LogMatchGroups;
using prismora::test::ReplayOptions;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;

struct Event {
  int frame;
  int mode;
  std::string what;
  int made;
};

// The director's per-event lines, in order.
std::vector<Event> Events(const std::string& log) {
  std::vector<Event> events;
  const std::regex line(
      R"(frame (\d+): director mode (\d) ([a-z ,0-9]+), progress .* made (\d+))");
  for (const std::vector<std::string>& m : LogMatchGroups(log, line)) {
    events.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3], std::stoi(m[4])});
  }
  return events;
}

// Lines that end with the text.
int LinesEndingWith(const std::string& log, const std::string& text) {
  int n = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const bool ends = line.size() >= text.size() &&
                      line.compare(line.size() - text.size(), text.size(), text) == 0;
    n += ends ? 1 : 0;
  }
  return n;
}

struct Case {
  int mode;
  const char* label;    // the game-start line's mode label
  int start_frame;      // the frame of the A that starts the game
  const char* first;    // the first event's kind
  size_t least_events;  // in eight seconds of play
};

void PrintTo(const Case& c, std::ostream* os) { *os << "mode " << c.mode; }

class OtherModes : public ::testing::TestWithParam<Case> {};

TEST_P(OtherModes, AGameFromTheModePageBringsItsEnemiesIn) {
  const Case& c = GetParam();
  TempDir root;
  const std::string timeline = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/other-modes-mode" +
                               std::to_string(c.mode) + ".txt";
  // The traces need no pixels: the null device keeps the game quick.
  RunOptions options = ReplayOptions(
      {.timeline = timeline,
       .frames = c.start_frame + 480,
       .log_level = "debug",
       .user_data_root = root.path(),
       .extra = {"--set_var=player_invulnerable=1", "--run_command=unlock_cmd_1@185"}});
  options.timeout = std::chrono::seconds(200);
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();

  EXPECT_TRUE(run.LogHas(std::string("game start: ") + c.label)) << run.Describe();
  const std::vector<Event> events = Events(run.log);
  ASSERT_GE(events.size(), c.least_events) << run.Describe();
  EXPECT_EQ(events.front().what, c.first);
  for (const Event& e : events) {
    EXPECT_EQ(e.mode, c.mode);
    EXPECT_GT(e.made, 0) << "frame " << e.frame;
    EXPECT_GE(e.frame, c.start_frame) << "no event before the game";
  }
  // Every event of mode 3 announces its wall with cue 56, and only mode 3 plays it.
  EXPECT_EQ(LinesEndingWith(run.log, "[cue] [debug] cue 56"),
            c.mode == 3 ? static_cast<int>(events.size()) : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OtherModes,
    ::testing::Values(Case{1, "mode 1 (lives)", 240, "first opening", 2},
                      Case{3, "mode 3 (calm-rush)", 240, "calm half wall", 2},
                      Case{4, "mode 4 (edges)", 220, "cluster", 4},
                      Case{5, "mode 5 (zones)", 220, "batches", 1}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return "Mode" + std::to_string(info.param.mode);
    });

}  // namespace other_modes_e2e_test
