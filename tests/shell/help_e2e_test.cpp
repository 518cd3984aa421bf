#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/entry.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/runtime_flags.h"
#include "tests/support/e2e.h"

namespace {

// The text with every run of spaces and line breaks made one space: what a wrapped text says.
std::string Words(std::string_view text) {
  std::string words;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n';
    if (!space) {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  return words;
}

TEST(Help, ListsEveryFlagWithItsHelpTextAndExitsZero) {
  prismora::test::RunOptions options;
  options.args = {"--help"};
  options.capture_log = false;
  options.timeout = std::chrono::seconds(60);
  const auto run = prismora::test::RunProgram(options);
  EXPECT_EQ(run.exit_status, 0) << run.Describe();

  // The shell's own flags, with their texts.
  const char* const shell_flags[][2] = {
      {"window_title", "Text for the window title bar. Empty (the default) shows the game's name."},
      {"window_title_build_stamp",
       "Append the build stamp (runtime version, revision and build type) to the window title."},
      {"gpu_plugin",
       "Graphics system to load at start-up: 'gl' (OpenGL 3.3, the default of the built "
       "configuration file) draws the game; empty draws nothing (tests and measurements)."},
  };
  // The help is wrapped: it is read with its line breaks as spaces.
  const std::string out = Words(run.out);
  const auto has = [&](const std::string& text) {
    return out.find(Words(text)) != std::string::npos;
  };
  for (const auto& [name, help] : shell_flags) {
    EXPECT_TRUE(has(std::string("--") + name + " ")) << name;
    EXPECT_TRUE(has(help)) << name;
  }
  // A terminal 100 columns wide shows every line whole.
  size_t line_start = 0;
  while (line_start < run.out.size()) {
    size_t line_end = run.out.find('\n', line_start);
    if (line_end == std::string::npos) line_end = run.out.size();
    const std::string_view line(run.out.data() + line_start, line_end - line_start);
    size_t columns = 0;
    for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(columns, 100u) << line;
    EXPECT_TRUE(line.empty() || line.back() != ' ') << "no line ends in a space: " << line;
    line_start = line_end + 1;
  }
  // The asking flags first, then the player's flags, then those of tests and developers.
  const size_t asking = run.out.find("-h, --help");
  const size_t player = run.out.find("--fullscreen ");
  const size_t developers = run.out.find("Flags for tests and developers:");
  ASSERT_NE(asking, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--version\n"), std::string::npos) << run.out;
  EXPECT_LT(asking, player);
  EXPECT_LT(player, developers);
  for (const char* developer_flag : {"--zevcrt_heap_size_mb ", "--game_region ", "--online_fail "}) {
    EXPECT_GT(run.out.find(developer_flag), developers) << developer_flag;
  }
  // Every flag this library set registers (the program may have more).
  zev::LinkShellFlags();
  zev::cvar::LinkRuntimeFlags();
  for (const auto& flag : zev::cvar::ListFlags()) {
    EXPECT_TRUE(has("--" + flag.name + " ")) << flag.name;
    EXPECT_TRUE(has(flag.help)) << flag.name;
  }
}

// What a command line that only asks something, or that the program does not take, does: one
// answer and an exit, never a window. The runs have no display at all (no DISPLAY, no headless
// driver), so a run that tried to open a window would end with the no-display line instead.
TEST(Help, AskingOrMistypingAnswersAndExitsWithoutAWindow) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;  // in standard output
    std::string err;  // the one line of standard error (empty: nothing there)
  };
  const std::string version_start = "Prismora " + std::string(PRISMORA_VERSION) + " (build ";
  const Case cases[] = {
      {"--help", {"--help"}, 0, "--gpu_plugin ", ""},
      {"-h", {"-h"}, 0, "--gpu_plugin ", ""},
      {"--help after other flags", {"--fullscreen", "--help"}, 0, "--gpu_plugin ", ""},
      {"--help=1", {"--help=1"}, 0, "--gpu_plugin ", ""},
      {"--help=true", {"--help=true"}, 0, "--gpu_plugin ", ""},
      {"--version", {"--version"}, 0, version_start, ""},
      {"a word", {"help"}, 2, "",
       "prismora: 'help' is not a flag; flags are written --name=value (prismora --help lists "
       "them)\n"},
      {"a word after flags", {"--fullscreen=false", "fullscreen"}, 2, "",
       "prismora: 'fullscreen' is not a flag; flags are written --name=value (prismora --help "
       "lists them)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prismora::test::RunOptions options;
    options.args = c.args;
    options.headless = false;
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.capture_log = false;
    options.timeout = std::chrono::seconds(60);
    const auto run = prismora::test::RunProgram(options);
    EXPECT_EQ(run.exit_status, c.status) << run.Describe();
    EXPECT_TRUE(run.OutHas(c.out)) << run.Describe();
    EXPECT_EQ(run.err, c.err) << run.Describe();
  }
}

TEST(Help, WithoutADisplayTheRunSaysSoInOneLineAndExitsOne) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"no display and no driver named", {}},
      {"X11 named without a display", {{"SDL_VIDEODRIVER", "x11"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prismora::test::RunOptions options;
    options.headless = false;
    options.env = c.env;
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    if (c.env.empty()) options.unset_env.push_back("SDL_VIDEODRIVER");
    options.capture_log = false;
    options.timeout = std::chrono::seconds(60);
    const auto run = prismora::test::RunProgram(options);
    EXPECT_EQ(run.exit_status, 1) << run.Describe();
    EXPECT_EQ(run.err,
              "prismora: no window can be opened: DISPLAY is not set. To run without a window, "
              "set SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy\n")
        << run.Describe();
  }
}

}  // namespace
