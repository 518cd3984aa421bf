#include "runtime/input/keyboard_map.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "runtime/cvar/cvar.h"
#include "runtime/input/input_system.h"
#include "tests/kernel/log_lines.h"
#include "tests/support/e2e.h"

namespace zev::input {
namespace {

std::vector<bool> Holding(std::initializer_list<SDL_Scancode> keys) {
  std::vector<bool> held(SDL_NUM_SCANCODES, false);
  for (auto key : keys) held[key] = true;
  return held;
}

class KeyboardConfig : public ::testing::Test {
 protected:
  void TearDown() override { LoadKeyboardMap(dir_ / "none.toml"); }  // back to the defaults
  prismora::test::TempDir dir_;
};

TEST_F(KeyboardConfig, TheTableReplacesTheKeysOfTheInputsItNames) {
  const auto file = dir_ / "prismora.toml";
  prismora::test::WriteFile(file,
                            "[keyboard]\n"
                            "a = \"Z\"\n"
                            "left_stick_up = [\"Keypad 9\", \"T\"]\n"
                            "start = []\n");
  ASSERT_TRUE(LoadKeyboardMap(file));
  const KeyboardMap map = CurrentKeyboardMap();
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_Z})).wButtons, kernel::kXInputA);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_SPACE})).wButtons, 0) << "Space no longer presses A";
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
  EXPECT_FALSE(LoadKeyboardMap(file));
  EXPECT_TRUE(log.Contains({"prismora.toml:2:", "jump"}));
  EXPECT_TRUE(log.Contains({"prismora.toml:3:", "NoSuchKey"}));
  EXPECT_TRUE(log.Contains({"prismora.toml:4:", "x must be"}));
  EXPECT_TRUE(log.Contains({"prismora.toml:5:", "y must be"}));
  const KeyboardMap map = CurrentKeyboardMap();
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_BACKSPACE})).wButtons, kernel::kXInputB);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_F})).wButtons, kernel::kXInputX);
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
  EXPECT_FALSE(LoadKeyboardMap(file));
  EXPECT_TRUE(log.Contains({"prismora.toml:6:", "NoSuchKey"})) << "lines keep their numbers";
  const KeyboardMap map = CurrentKeyboardMap();
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_Z})).wButtons, kernel::kXInputA);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_G})).wButtons, kernel::kXInputX);
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_BACKSPACE})).wButtons, kernel::kXInputB)
      << "the broken entry keeps its default";
  EXPECT_EQ(map.Apply(Holding({SDL_SCANCODE_R})).wButtons, kernel::kXInputY);
}

TEST_F(KeyboardConfig, TheFlagRegistryLeavesTheTableAlone) {
  const auto file = dir_ / "prismora.toml";
  prismora::test::WriteFile(file, "[keyboard]\na = \"Z\"\n");
  test_support::LogLines log("config");
  EXPECT_TRUE(cvar::LoadConfig(file));
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

}  // namespace
}  // namespace zev::input
