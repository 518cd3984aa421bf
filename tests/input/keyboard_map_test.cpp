/*
 * Checks how the [keyboard] table of a config file becomes the map from held keys to pad buttons
 * and stick values. A typical test writes a small TOML file to a temporary directory, loads it and
 * asks CurrentKeyboardMap what a set of held scancodes gives. The current map is shared by the
 * whole process, so the fixture resets it after each test. Where messages matter, the log capture
 * is created before the load that writes them.
 */
#include "runtime/input/keyboard_map.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runtime/cvar/config_file.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/log_flags.h"
#include "tests/kernel/log_lines.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

namespace zev::input {
namespace {

// Gives one flag per scancode. The vector spans SDL_NUM_SCANCODES, so every real scancode is a
// valid index; a key listed twice changes nothing, and an empty list means no key is held.
std::vector<bool> Holding(std::initializer_list<SDL_Scancode> keys) {
  std::vector<bool> held(SDL_NUM_SCANCODES, false);
  for (auto key : keys) held[key] = true;
  return held;
}

class KeyboardConfig : public ::testing::Test {
 protected:
  // The map outlives the fixture object, so without this a test that binds A to Z would change
  // what the next test sees. It also runs after a failed ASSERT.
  void TearDown() override { LoadKeyboardMap(cvar::ConfigFile{}); }  // back to the defaults
  // The key map of the file, read as the program reads it.
  static bool Load(const std::filesystem::path& file) {
    // False means that at least one entry was refused; the good entries are applied all the same.
    // A file that does not exist gives true.
    return LoadKeyboardMap(cvar::ReadConfigFile(file));
  }
  prismora::test::TempDir dir_;
};

TEST_F(KeyboardConfig, TheTableReplacesTheKeysOfTheInputsItNames) {
  const auto file = dir_ / "prismora.toml";
  prismora::test::WriteFile(file,
                            "[keyboard]\n"
                            "a = \"Z\"\n"
                            "left_stick_up = [\"Keypad 9\", \"T\"]\n"
                            "start = []\n");
  ASSERT_TRUE(Load(file));
  const KeyboardMap map = CurrentKeyboardMap();
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_Z})).wButtons, kernel::kXInputA);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_SPACE})).wButtons, 0) << "Space no longer presses A";
  // Either key of the list is enough by itself to push the stick to 32767, the top of a signed
  // 16-bit axis. W is not in the list, so it gives 0.
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_T})).sThumbLY, 32767);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_KP_9})).sThumbLY, 32767);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_W})).sThumbLY, 0);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_ESCAPE})).wButtons, 0) << "an empty list unmaps";
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_BACKSPACE})).wButtons, kernel::kXInputB) << "untouched input";
}

TEST_F(KeyboardConfig, BadEntriesAreReportedWithFileAndLineAndKeepTheirDefaults) {
  const auto file = dir_ / "prismora.toml";
  prismora::test::WriteFile(file,
                            "[keyboard]\n"
                            "jump = \"Space\"\n"
                            "b = \"NoSuchKey\"\n"
                            "x = 5\n"
                            "y = [\"G\", 3]\n"
                            "back = \"H\"\n");
  test_support::LogLines log("input");
  // The result is false although "back" is applied: faults are gathered entry by entry, and the
  // good entry stands last to show that loading goes on past them.
  EXPECT_FALSE(Load(file));
  EXPECT_TRUE(log.Contains({"prismora.toml:2:", "jump"}));
  EXPECT_TRUE(log.Contains({"prismora.toml:3:", "NoSuchKey"}));
  EXPECT_TRUE(log.Contains({"prismora.toml:4:", "x must be"}));
  EXPECT_TRUE(log.Contains({"prismora.toml:5:", "y must be"}));
  const KeyboardMap map = CurrentKeyboardMap();
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_BACKSPACE})).wButtons, kernel::kXInputB);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_F})).wButtons, kernel::kXInputX);
  // G is a valid key name, but the 3 beside it spoils the list: y keeps its default R instead of
  // taking the good half.
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_R})).wButtons, kernel::kXInputY);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_H})).wButtons, kernel::kXInputBack) << "the good entry applies";
}

TEST_F(KeyboardConfig, ASyntaxErrorCostsOnlyItsOwnLine) {
  const auto file = dir_ / "prismora.toml";
  prismora::test::WriteFile(file,
                            "fullscreen = = true\n"
                            "[keyboard]\n"
                            "a = \"Z\"\n"
                            "b = \"X\n"
                            "x = \"G\"\n"
                            "y = \"NoSuchKey\"\n");
  test_support::LogLines log("input");
  EXPECT_FALSE(Load(file));
  EXPECT_TRUE(log.Contains({"prismora.toml:6:", "NoSuchKey"})) << "lines keep their numbers";
  const KeyboardMap map = CurrentKeyboardMap();
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_Z})).wButtons, kernel::kXInputA);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_G})).wButtons, kernel::kXInputX);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_BACKSPACE})).wButtons, kernel::kXInputB)
      << "the broken entry keeps its default";
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_R})).wButtons, kernel::kXInputY);
}

TEST_F(KeyboardConfig, NoFileGivesTheDefaults) {
  const auto file = dir_ / "prismora.toml";
  prismora::test::WriteFile(file, "[keyboard]\na = \"Z\"\n");
  // Moves A to Z first, so that the Space check below shows a return to the defaults and not a map
  // that was never changed.
  ASSERT_TRUE(Load(file));
  EXPECT_TRUE(Load(dir_ / "absent.toml"));
  EXPECT_EQ(CurrentKeyboardMap().Apply(Holding({SDL_SCANCODE_SPACE})).wButtons, kernel::kXInputA);
}

TEST_F(KeyboardConfig, TheFlagRegistryLeavesTheTableAlone) {
  const auto file = dir_ / "prismora.toml";
  prismora::test::WriteFile(file, "[keyboard]\na = \"Z\"\n");
  test_support::LogLines log("config");
  EXPECT_TRUE(cvar::LoadConfig(file));
  // gtest evaluates the streamed message only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// The program reads the file once and hands it to each reader. A syntax error costs only its own
// line in every reader, and each fault is reported once, by the reader it concerns.
TEST_F(KeyboardConfig, OneReadGivesEveryReaderTheLinesThatParse) {
  // Declared before the registrar because the entry is given its address, and locals are destroyed
  // in reverse order.
  std::string name = "default";
  cvar::FlagRegistrar flag(cvar::MakeStringEntry("test_one_read_name", &name, "default", "Test", "n"));
  const auto file = dir_ / "prismora.toml";
  prismora::test::WriteFile(file,
                            "test_one_read_name = \"set\"\n"  // 1
                            "[log_levels]\n"                   // 2
                            "gpu = \"debug\"\n"                // 3
                            "audio = \"loud\n"                 // 4: unterminated string
                            "core = \"loud\"\n"                // 5: no such level
                            "[keyboard]\n"                     // 6
                            "a = \"Z\"\n"                      // 7
                            "b = \"NoSuchKey\"\n");            // 8: no such key
  prismora::test::ScopedLogCapture log;
  const cvar::ConfigFile config = cvar::ReadConfigFile(file);
  std::filesystem::remove(file);  // the readers work from what was read, not from the file

  EXPECT_TRUE(cvar::ApplyConfig(config));
  const auto levels = cvar::CategoryLevelsFromConfig(config);
  EXPECT_FALSE(LoadKeyboardMap(config));

  EXPECT_EQ(name, "set");
  // Comparing the whole map shows that "audio", which did not parse, and "core", whose level is
  // unknown, are left out and not given some fallback level.
  EXPECT_EQ(levels, (std::map<std::string, std::string>{{"gpu", "debug"}}));
  const KeyboardMap map = CurrentKeyboardMap();
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_Z})).wButtons, kernel::kXInputA);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_BACKSPACE})).wButtons, kernel::kXInputB);
  const auto errors = log.Matching({"[error]"});
  EXPECT_EQ(errors.size(), 3u) << log.All();
  EXPECT_EQ(log.Matching({"[error]", "prismora.toml:4:", "'audio'"}).size(), 1u) << log.All();
  EXPECT_EQ(log.Matching({"[error]", "prismora.toml:5:", "'core'"}).size(), 1u) << log.All();
  EXPECT_EQ(log.Matching({"[error]", "prismora.toml:8:", "NoSuchKey"}).size(), 1u) << log.All();
}

}  // namespace
}  // namespace zev::input
