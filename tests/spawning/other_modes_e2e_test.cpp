// The other modes' director in the real program: modes 1, 3, 4 and 5 started one after another
// from the mode page (tests/e2e/other-modes.txt), each game bringing its enemies in with one
// debug line per event, and each result recorded when the game ends by command.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace other_modes_e2e_test {

using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;
using prismora::test::TempDir;

const std::string kTimeline = std::string(PRISMORA_TEST_DATA_DIR) + "/e2e/other-modes.txt";
// Past the last game's end (frame 3700), its hold and its results step.
constexpr int kFrames = 3900;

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
  std::istringstream in(log);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_search(text, m, line)) {
      events.push_back({std::stoi(m[1].str()), std::stoi(m[2].str()), m[3].str(),
                        std::stoi(m[4].str())});
    }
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

TEST(OtherModes, EachModeFromTheModePageBringsItsEnemiesIn) {
  TempDir root;
  RunOptions options;
  options.args = {"--frame_pacing=false", "--virtual_clock=true", "--input_replay=" + kTimeline,
                  "--exit_after_frames=" + std::to_string(kFrames), "--log_level=debug",
                  "--user_data_root=" + root.path().string(), "--gpu_plugin=",
                  "--set_var=player_invulnerable=1",
                  "--run_command=unlock_cmd_1@185,player_cmd_game_over@840,"
                  "player_cmd_game_over@1800,player_cmd_game_over@2740,"
                  "player_cmd_game_over@3700"};
  options.timeout = std::chrono::seconds(280);
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();

  const std::vector<Event> events = Events(run.log);
  std::map<int, std::vector<Event>> by_mode;
  for (const Event& e : events) by_mode[e.mode].push_back(e);
  struct Case {
    int mode;
    const char* label;    // the game-start line's mode label
    const char* first;    // the first event's kind
    size_t least_events;  // in ten seconds of play
  };
  const Case cases[] = {{1, "mode 1 (lives)", "first opening", 3},
                        {3, "mode 3 (calm-rush)", "calm half wall", 3},
                        {4, "mode 4 (edges)", "cluster", 5},
                        {5, "mode 5 (zones)", "batches", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(run.LogHas(std::string("game start: ") + c.label)) << run.Describe();
    const std::vector<Event>& mode_events = by_mode[c.mode];
    ASSERT_GE(mode_events.size(), c.least_events) << run.Describe();
    EXPECT_EQ(mode_events.front().what, c.first);
    for (const Event& e : mode_events) EXPECT_GT(e.made, 0) << "frame " << e.frame;
    EXPECT_TRUE(run.LogHas("result: mode " + std::to_string(c.mode) + " score"));
  }
  EXPECT_EQ(by_mode.size(), 4u) << "only the four modes played";
  // Every event of mode 3 announces its wall with cue 56, and only mode 3 plays it.
  EXPECT_EQ(LinesEndingWith(run.log, "[cue] [debug] cue 56"),
            static_cast<int>(by_mode[3].size()));
  // No event after a game ended: the director runs only while a game is played.
  const int ends[] = {840, 1800, 2740, 3700};
  const int starts[] = {240, 1200, 2140, 3100};
  for (const Event& e : events) {
    bool inside = false;
    for (int g = 0; g < 4; ++g) inside = inside || (e.frame >= starts[g] && e.frame <= ends[g]);
    EXPECT_TRUE(inside) << "an event at frame " << e.frame << " outside every game";
  }
}

}  // namespace other_modes_e2e_test
