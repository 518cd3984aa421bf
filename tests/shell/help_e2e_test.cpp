#include <string>

#include <gtest/gtest.h>

#include "app/entry.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/runtime_flags.h"
#include "tests/support/e2e.h"

namespace {

TEST(Help, ListsEveryFlagWithItsHelpTextAndExitsZero) {
  prismora::test::RunOptions options;
  options.args = {"--help"};
  options.capture_log = false;
  options.timeout = std::chrono::seconds(60);
  const auto run = prismora::test::RunProgram(options);
  EXPECT_EQ(run.exit_status, 0) << run.Describe();

  // The shell's own flags, with their texts.
  const char* const shell_flags[][2] = {
      {"window_title",
       "Text for the window title bar. Empty (the default) uses the title's own name. A bundle "
       "that ships to someone else wants the game's real name here, not the project slug."},
      {"window_title_build_stamp",
       "Append the SDK build stamp to the window title. Useful while bringing a title up and "
       "telling two builds apart; noise in anything handed to a player, so off by default."},
      {"gpu_plugin",
       "GPU emulation plugin to load at startup (e.g. 'xenos'); empty disables GPU emulation"},
  };
  for (const auto& [name, help] : shell_flags) {
    EXPECT_TRUE(run.OutHas(std::string("--") + name + " ")) << name;
    EXPECT_TRUE(run.OutHas(help)) << name;
  }
  // Every flag this library set registers (the program may have more).
  zev::LinkShellFlags();
  zev::cvar::LinkRuntimeFlags();
  for (const auto& flag : zev::cvar::ListFlags()) {
    EXPECT_TRUE(run.OutHas("--" + flag.name + " ")) << flag.name;
    EXPECT_TRUE(run.OutHas(flag.help)) << flag.name;
  }
}

}  // namespace
