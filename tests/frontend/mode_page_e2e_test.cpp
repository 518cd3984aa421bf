// The real program walked by a pad timeline from boot to the mode page on a fresh profile: the
// pages it opens, in order, as the `menu` trace lists them, and no cursor move onto a locked mode.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace mode_page_e2e_test {

using prismora::test::LogMatches;
using prismora::test::ReplayOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

// The `menu` trace's page lines ("page P title T items [...]") and cursor moves, in order.
std::vector<std::string> MenuTrace(const std::string& log) {
  return LogMatches(
      log, std::regex(R"(\[menu\] \[debug\] ((page \d+ title \d+ items \[[0-9 ]*\])|cursor .*))"));
}

TEST(ModePageWalk, FromBootToTheModePageAndItsHelpPages) {
  TempDir root;
  const auto run = RunProgram(
      ReplayOptions({.timeline = PRISMORA_TEST_DATA_DIR "/frontend/fixtures/mode-page-walk.txt",
                     .frames = 260,
                     .log_level = "debug",
                     .user_data_root = root.path()}));
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  // From the first mode page on; the intro, the main menu and the save check come before it.
  // The help pages are checked by their items, not their titles.
  const std::vector<std::string> expected = {
      "page 3 title 0 items [30 33 28 32 31 29]",  // the mode page; down, right refused
      "page 0 title T items [30]",                 // the new first mode's help page
      "page 3 title 0 items [30 33 28 32 31 29]",  // B: back
      "page 0 title T items []",                   // X: help without items
      "page 3 title 0 items [30 33 28 32 31 29]",  // A leaves it
  };
  std::vector<std::string> pages;
  bool on_mode_page = false;
  for (const std::string& entry : MenuTrace(run.log)) {
    on_mode_page = on_mode_page || entry == expected[0];
    if (!on_mode_page) continue;
    EXPECT_EQ(entry.rfind("cursor", 0), std::string::npos) << "no cursor move: " << entry;
    pages.push_back(entry.rfind("page 0 ", 0) == 0
                        ? std::regex_replace(entry, std::regex(R"(title \d+)"), "title T")
                        : entry);
  }
  EXPECT_EQ(pages, expected) << run.Describe();
}

}  // namespace mode_page_e2e_test
