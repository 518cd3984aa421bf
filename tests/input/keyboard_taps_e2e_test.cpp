// The real program driven as a keyboard drives it: key taps queued on the window's own event
// queue (--key_taps), several inside one frame, so every frame is as slow as a player's taps are
// quick. Each tap must count: on the menus, on the volume and on the system screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

// A press in each intro phase shortens it to its fade-out; the main menu is up by frame 90.
const std::vector<std::string> kThroughTheIntro = {"Return@5", "Return@40"};

// How a run shows its frames. No test here checks a picture.
enum class Frames {
  // No graphics device: nothing drawn, no system screens; unpaced.
  kNoDevice,
  // The graphics device draws nothing of the title, while the system screens still run (and take
  // their keys) every frame, as they do when every frame is drawn. Paced as a player's frames
  // are: a screen's close runs on the window's thread, and frames that take no time would run
  // far ahead of it.
  kScreensOnly,
  // Every frame drawn, unpaced: each as slow as the software rasteriser makes it.
  kDrawn,
};

RunResult RunWithTaps(const TempDir& root, std::vector<std::string> taps, int frames,
                      std::vector<std::string> extra, Frames shown = Frames::kScreensOnly) {
  std::string list;
  for (const std::string& tap : taps) list += (list.empty() ? "" : ",") + tap;
  RunOptions options;
  options.args = {"--virtual_clock=true", "--log_level=debug",
                  "--user_data_root=" + (root / "user").string(), "--key_taps=" + list,
                  "--exit_after_frames=" + std::to_string(frames)};
  switch (shown) {
    case Frames::kNoDevice:
      options.args.insert(options.args.end(), {"--gpu_plugin=", "--frame_pacing=false"});
      break;
    case Frames::kScreensOnly:
      options.args.push_back("--draw_only_screenshot_frames=true");
      break;
    case Frames::kDrawn:
      options.args.push_back("--frame_pacing=false");
      break;
  }
  options.args.insert(options.args.end(), extra.begin(), extra.end());
  options.unset_env = {"USER"};
  // A hang guard from the work (a paced frame takes a sixtieth of a second).
  options.timeout = DrawingRunTimeout(shown == Frames::kDrawn ? frames : 0, frames);
  return RunProgram(options);
}

// The log from the taps after `frame` up to the next taps (or the end).
std::string AfterTaps(const RunResult& run, int frame) {
  const std::string mark = "key_taps: keys tapped after frame " + std::to_string(frame) + "\n";
  const size_t from = run.log.find(mark);
  if (from == std::string::npos) return {};
  const size_t to = run.log.find("key_taps: keys tapped after frame", from + mark.size());
  return run.log.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

template <typename... More>
std::vector<std::string> Taps(std::vector<std::string> taps, More... more) {
  (taps.push_back(more), ...);
  return taps;
}

TEST(KeyboardTaps, ThreeTapsInsideOneFrameMoveThreeRowsAndStepTheVolumeThreeTimes) {
  TempDir root;
  // Three downs in frame 105 (Play to Achievements), one more to Options; down twice in its list
  // to the volume page; three lefts in frame 195 lower the first volume three steps.
  const RunResult run = RunWithTaps(
      root,
      Taps(kThroughTheIntro, "Down@105", "Down@105", "Down@105", "Down@125", "Return@140",
           "Down@155", "Down@165", "Return@180", "Left@195", "Left@195", "Left@195"),
      220, {}, Frames::kNoDevice);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::string downs = AfterTaps(run, 105);
  EXPECT_EQ(Count(downs, "[menu] [debug] cursor "), 3u) << downs;
  EXPECT_NE(downs.find("cursor 2 -> 3"), std::string::npos) << downs;
  const std::string lefts = AfterTaps(run, 195);
  EXPECT_EQ(Count(lefts, "[menu] [debug] cue "), 3u) << "one step and its cue per tap\n" << lefts;
}

// The first page the menu opens after the taps of `frame`: its log line.
std::string PageOpenedAfter(const RunResult& run, int frame) {
  const std::string mark = "key_taps: keys tapped after frame " + std::to_string(frame) + "\n";
  const size_t from = run.log.find(mark);
  if (from == std::string::npos) return {};
  const size_t page = run.log.find("[menu] [debug] page ", from);
  if (page == std::string::npos) return {};
  return run.log.substr(page, run.log.find('\n', page) - page);
}

TEST(KeyboardTaps, KeysTypedInsideOneFrameActInTheOrderTheyWereTyped) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // taps that reach the page the keys are typed on
    std::vector<std::string> keys;    // typed from frame `at`
    int at;
    const char* title;  // the title of the page the keys open (a string id)
  } cases[] = {
      {"main menu: four Downs and a Return open Options", {},
       {"Down", "Down", "Down", "Down", "Return"}, 105, "title 5 "},
      {"Options: Down, Down and Return open the volume page",
       {"Down@105", "Down@106", "Down@107", "Down@108", "Return@109"}, {"Down", "Down", "Return"}, 130,
       "title 18 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string opened[2];
    for (const bool inside_one_frame : {true, false}) {
      SCOPED_TRACE(inside_one_frame ? "inside one frame" : "a frame apart");
      std::vector<std::string> taps = Taps(kThroughTheIntro);
      taps.insert(taps.end(), c.before.begin(), c.before.end());
      for (size_t i = 0; i < c.keys.size(); ++i) {
        const size_t frame = static_cast<size_t>(c.at) + (inside_one_frame ? 0 : i);
        taps.push_back(c.keys[i] + "@" + std::to_string(frame));
      }
      TempDir root;
      const RunResult run = RunWithTaps(root, taps, c.at + 30, {}, Frames::kNoDevice);
      ASSERT_EQ(run.exit_status, 0) << run.Describe();
      opened[inside_one_frame] = PageOpenedAfter(run, c.at);
      EXPECT_NE(opened[inside_one_frame].find(c.title), std::string::npos)
          << opened[inside_one_frame] << "\n" << AfterTaps(run, c.at);
    }
    EXPECT_EQ(opened[1], opened[0]);
  }
}

TEST(KeyboardTaps, EachSystemScreenAnswersOneTap) {
  // Ada plays on pad 0 (the keyboard's) with a score on the first board.
  auto with_ada = [](const TempDir& root) {
    WriteFile(root / "user" / "profiles" / "A000000000000001" / "profile.toml",
              "name = 'Ada'\nonline = true\npad = 0\nxuid = 'A000000000000001'\n");
    WriteFile(root / "user" / "online" / "leaderboards.txt", "0 A000000000000001 48250 1 Ada\n");
  };
  struct Case {
    const char* what;
    std::vector<std::string> taps;
    std::vector<std::string> flags;
    const char* closed;  // the log line of the tap that closed the screen
    int closed_after;    // the frame of that tap
    const char* then;    // the log line of the key typed right after that tap: the page behind took it
  };
  const Case cases[] = {
      // Nobody signed in: Play asks for the sign-in screen; R makes one profile, Backspace closes.
      {"sign-in", Taps(kThroughTheIntro, "Return@105", "R@125", "Backspace@140"),
       {"--profile_signin="}, "sign-in screen closed after frame ", 140, ""},
      {"achievements", Taps(kThroughTheIntro, "F7@105", "Down@120", "Backspace@135", "Up@135"), {},
       "achievements overlay closed after frame ", 135, "[menu] [debug] cursor 0 -> 5"},
      // Up to Leaderboards, the first board, its first row: that player's card, which the Return
      // typed after the close asks for again.
      {"gamer card",
       Taps(kThroughTheIntro, "Down@105", "Down@115", "Return@130", "Return@145", "Return@160",
            "Backspace@180", "Return@180"),
       {}, "gamer card closed after frame ", 180, "Gamer card shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    with_ada(root);
    // The achievements and the gamer card close from the overlay's pass, which asks the window's
    // thread to remove them: frames drawn as slowly as a player's keep that within the frames the
    // case allows, where undrawn ones would run ahead of the window's thread.
    const RunResult run =
        RunWithTaps(root, c.taps, c.closed_after + 15, c.flags,
                    std::string(c.what) == "sign-in" ? Frames::kScreensOnly : Frames::kDrawn);
    ASSERT_EQ(run.exit_status, 0) << run.Describe();
    const size_t closed = run.log.find(c.closed);
    ASSERT_NE(closed, std::string::npos) << run.Describe();
    const int frame = std::stoi(run.log.substr(closed + std::string(c.closed).size()));
    EXPECT_GE(frame, c.closed_after) << run.Describe();
    EXPECT_LE(frame, c.closed_after + 3) << run.Describe();
    EXPECT_NE(run.log.find(c.then, closed), std::string::npos) << AfterTaps(run, c.closed_after);
    if (std::string(c.what) == "sign-in") {
      size_t profiles = 0;
      for (const auto& entry : std::filesystem::directory_iterator(root / "user" / "profiles")) {
        profiles += entry.is_directory();
      }
      EXPECT_EQ(profiles, 2u) << "R made one profile beside Ada's\n" << run.Describe();
    }
  }
}

// The profiles a run left: name and whether it is signed in on pad 0, by name.
std::map<std::string, bool> ProfilesLeft(const TempDir& root) {
  std::map<std::string, bool> profiles;
  const std::regex name_line(R"(^name = ['"](.*)['"]$)");
  for (const auto& entry : std::filesystem::directory_iterator(root / "user" / "profiles")) {
    const std::filesystem::path file = entry.path() / "profile.toml";
    if (!std::filesystem::exists(file)) continue;
    std::istringstream lines(ReadFile(file));
    std::string line, name;
    bool pad0 = false;
    while (std::getline(lines, line)) {
      std::smatch m;
      if (std::regex_match(line, m, name_line)) name = m[1];
      if (line == "pad = 0") pad0 = true;
    }
    profiles[name] = pad0;
  }
  return profiles;
}

TEST(KeyboardTaps, TheSignInScreenTakesEveryKeyTypedInsideOneFrameInOrder) {
  // Nobody is signed in: Play (Return at 105) asks for the sign-in screen over Ada's one profile.
  // The keys are typed inside the frame after 125; Return at 150 signs the chosen profile in,
  // unless the keys end in a rename; Backspace at 165 closes the screen.
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::map<std::string, bool> profiles;  // by name: signed in on pad 0
  } cases[] = {
      {"two new profiles, then down twice from the last: round to the first new one",
       {"R", "R", "Down", "Down"}, {{"Ada", false}, {"Player 2", true}, {"Player 3", false}}},
      {"a move, a new profile and a move from it: round to Ada",
       {"Down", "R", "Down"}, {{"Ada", true}, {"Player 2", false}}},
      {"two new profiles, up twice and down once", {"R", "R", "Up", "Up", "Down"},
       {{"Ada", false}, {"Player 2", true}, {"Player 3", false}}},
      // F is sign-out and R a new profile to the screen, and Return signs in: typed into a name
      // they are only letters, and the Return only keeps the name.
      {"F2, a name typed over the old one and Return: renamed, nobody signed in",
       {"F2", "F", "R", "E", "D", "Return"}, {{"fred", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    WriteFile(root / "user" / "profiles" / "A000000000000001" / "profile.toml",
              "name = 'Ada'\nonline = true\nxuid = 'A000000000000001'\n");
    std::vector<std::string> taps = Taps(kThroughTheIntro, "Return@105");
    for (const std::string& key : c.keys) taps.push_back(key + "@125");
    const bool renames = c.keys.front() == "F2";
    if (!renames) taps.push_back("Return@150");
    taps.push_back("Backspace@165");
    const RunResult run = RunWithTaps(root, taps, 185, {"--profile_signin="});
    ASSERT_EQ(run.exit_status, 0) << run.Describe();
    EXPECT_NE(run.log.find("sign-in screen closed after frame "), std::string::npos)
        << run.Describe();
    EXPECT_EQ(ProfilesLeft(root), c.profiles) << AfterTaps(run, 125);
  }
}

// Whether `lines` appear in the text in this order.
bool InOrder(const std::string& text, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    at = text.find(line, at);
    if (at == std::string::npos) return false;
    at += line.size();
  }
  return true;
}

TEST(KeyboardTaps, TheNameFieldAndWhatFollowsItTakeTheKeysOfOneFrameInTheOrderTyped) {
  // Nobody is signed in: Play (Return at 105) asks for the sign-in screen over two profiles, the
  // first named as the case says, then Bob. The keys are typed inside the frame after 125; a
  // rename starts with F2 at 120 where the case says so. Unless the keys close the screen, Return
  // at 135 signs the chosen profile in and Backspace at 145 closes the screen.
  struct Case {
    const char* what;
    const char* first;                     // the first profile's name
    std::vector<std::string> before;       // taps before the frame
    std::vector<std::string> keys;         // typed inside the frame after 125
    std::map<std::string, bool> profiles;  // by name: signed in on pad 0
    std::vector<std::string> then;         // log lines that follow the keys, in order
  } cases[] = {
      {"an editing key typed before a letter moves the caret first", "Ada", {"F2@120"},
       {"Home", "Q", "Return"}, {{"qAda", true}, {"Bob", false}}, {}},
      {"thirteen editing keys make room for the letter after them", "Abcdefghijklmno", {"F2@120"},
       {"End", "Backspace", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left",
        "Left", "Left", "X", "Return"},
       {{"Abcxdefghijklmn", true}, {"Bob", false}}, {}},
      {"a Down right after the Return that keeps the name moves the list", "Ada", {"F2@120"},
       {"J", "O", "Return", "Down"}, {{"jo", false}, {"Bob", true}}, {}},
      // Up twice from Play is Options, which asks a player who is not signed in to sign in.
      {"the keys right after the Tab that closes the screen reach the menu", "Ada", {},
       {"Tab", "Up", "Up", "Return"}, {{"Ada", false}, {"Bob", false}},
       {"sign-in screen closed after frame ", "[menu] [debug] cursor 0 -> 5",
        "[menu] [debug] cursor 5 -> 4", "sign-in screen opened after frame "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    WriteFile(root / "user" / "profiles" / "A000000000000001" / "profile.toml",
              std::string("name = '") + c.first + "'\nonline = true\nxuid = 'A000000000000001'\n");
    WriteFile(root / "user" / "profiles" / "A000000000000002" / "profile.toml",
              "name = 'Bob'\nonline = true\nxuid = 'A000000000000002'\n");
    std::vector<std::string> taps = Taps(kThroughTheIntro, "Return@105");
    taps.insert(taps.end(), c.before.begin(), c.before.end());
    for (const std::string& key : c.keys) taps.push_back(key + "@125");
    if (c.then.empty()) {
      taps.push_back("Return@135");
      taps.push_back("Backspace@145");
    }
    const RunResult run = RunWithTaps(root, taps, 155, {"--profile_signin="});
    ASSERT_EQ(run.exit_status, 0) << run.Describe();
    EXPECT_NE(run.log.find("sign-in screen closed after frame "), std::string::npos)
        << run.Describe();
    EXPECT_EQ(ProfilesLeft(root), c.profiles) << AfterTaps(run, 125);
    EXPECT_TRUE(InOrder(AfterTaps(run, 125), c.then)) << AfterTaps(run, 125);
  }
}

TEST(KeyboardTaps, ARenamedProfileShowsItsNewNameOnThePageItIsOn) {
  // Ada plays on pad 0: Play (Return at 105) opens the mode page; the sign-in screen comes up over
  // it at 110; F2, "jo" and Return at 115 rename her; Backspace at 125 closes the screen.
  TempDir root;
  WriteFile(root / "user" / "profiles" / "A000000000000001" / "profile.toml",
            "name = 'Player 5'\nonline = true\npad = 0\nxuid = 'A000000000000001'\n");
  const RunResult run =
      RunWithTaps(root, Taps(kThroughTheIntro, "Return@105", "F2@115", "J@115", "O@115",
                             "Return@115", "Backspace@125"),
                  140, {"--run_command=signin_cmd_show@110"});
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::string renamed = AfterTaps(run, 115);
  const std::string closed = AfterTaps(run, 125);
  EXPECT_NE(renamed.find("User 0 is renamed 'jo'"), std::string::npos) << run.Describe();
  EXPECT_NE(closed.find("sign-in screen closed after frame "), std::string::npos) << closed;
  for (const std::string* after : {&renamed, &closed}) {
    EXPECT_EQ(after->find("User 0 is now"), std::string::npos) << "no new sign-in\n" << *after;
    EXPECT_EQ(after->find("[menu] [debug] page "), std::string::npos)
        << "the player stays on their page\n" << *after;
  }
}

TEST(KeyboardTaps, TapsOnTheLastFrameDoNotHoldTheClose) {
  // The close of --exit_after_frames is queued before the taps of the same frame: the frame must
  // not wait for taps the loop will never hand on while the close waits for the title to stop.
  TempDir root;
  const RunResult run =
      RunWithTaps(root, Taps(kThroughTheIntro, "Down@30"), 30, {}, Frames::kNoDevice);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_EQ(run.log.find("still running"), std::string::npos) << run.Describe();
  EXPECT_EQ(run.log.find("were not taken within"), std::string::npos) << run.Describe();
}

}  // namespace
}  // namespace prismora::test
