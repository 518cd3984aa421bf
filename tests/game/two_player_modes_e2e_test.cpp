// The two fixed two-player set-ups played in the world harness (which installs them as a mode
// start; no page of the front end does): pads 0 and 1 each get a ship on one side, and the other
// modes' director brings mode 6's Chasers, which shots only colour, and mode 7's Spinners, one
// at a time.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace two_player_modes_e2e_test {

using prismora::test::LogMatchGroups;
using prismora::test::ReplayOptions;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;

struct Event {
  int frame;
  std::string what;
  float progress;
  int made;
  int active;
};

// The director's per-event lines of the mode, in order.
std::vector<Event> Events(const std::string& log, int mode) {
  std::vector<Event> events;
  const std::regex line(R"(frame (\d+): director mode )" + std::to_string(mode) +
                        R"( ([a-z ]+), progress ([0-9.]+), .* made (\d+), active (\d+))");
  for (const std::vector<std::string>& m : LogMatchGroups(log, line)) {
    events.push_back(
        {std::stoi(m[1]), m[2], std::stof(m[3]), std::stoi(m[4]), std::stoi(m[5])});
  }
  return events;
}

struct Case {
  int mode;
  const char* start;  // the game-start line
};

void PrintTo(const Case& c, std::ostream* os) { *os << "mode " << c.mode; }

class TwoPlayerModes : public ::testing::TestWithParam<Case> {
 protected:
  static RunResult Play(int mode) {
    TempDir root;
    RunOptions options = ReplayOptions(
        {.program = WORLD_HARNESS_EXE,
         .timeline = std::string(PRISMORA_TEST_DATA_DIR) + "/game/fixtures/claim-two-player.txt",
         .frames = 700,
         .log_level = "debug",
         .user_data_root = root.path(),
         .extra = {"--set_var=player_invulnerable=1",
                   "--run_command=harness_mode_" + std::to_string(mode) + "@30"}});
    options.timeout = std::chrono::seconds(240);
    return RunProgram(options);
  }
};

TEST_P(TwoPlayerModes, BothPadsPlayOneSideAndTheDirectorBringsTheModesEnemies) {
  const Case& c = GetParam();
  const RunResult run = Play(c.mode);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas(c.start)) << run.Describe();
  EXPECT_TRUE(run.LogHas("frame 60: join slot 0 (side 0, lives 0), cue 3"));
  EXPECT_TRUE(run.LogHas("frame 60: join slot 1 (side 0, lives 0), cue 3"));

  const std::vector<Event> events = Events(run.log, c.mode);
  ASSERT_GE(events.size(), 3u) << run.Describe();
  if (c.mode == 6) {
    // One Chaser per event; shots under this mode colour a Chaser and never kill it, so every
    // Chaser made is still out.
    for (size_t i = 0; i < events.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "event at frame " << events[i].frame);
      EXPECT_EQ(events[i].what, "chaser");
      EXPECT_EQ(events[i].made, 1);
      EXPECT_EQ(events[i].progress, static_cast<float>(i + 1));
      EXPECT_EQ(events[i].active, static_cast<int>(i + 1));
    }
  } else {
    // One Spinner, then the director waits while it lives.
    EXPECT_EQ(events.front().what, "spinners");
    EXPECT_EQ(events.front().made, 1);
    for (size_t i = 1; i < events.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "event at frame " << events[i].frame);
      EXPECT_EQ(events[i].what, "spinners live");
      EXPECT_EQ(events[i].made, 0);
      EXPECT_EQ(events[i].progress, 0.0f) << "mode 7 never changes the progress";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TwoPlayerModes,
    ::testing::Values(
        Case{6, "game start: mode 6 (pair-shared), lives 0, bombs 0, time limit 0.00, slots 2, "
                "sides 1"},
        Case{7, "game start: mode 7 (pair-spinners), lives 0, bombs 0, time limit 0.00, slots 2, "
                "sides 1"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return "Mode" + std::to_string(info.param.mode);
    });

}  // namespace two_player_modes_e2e_test
