// The real program walked by the help timeline (tests/e2e/help-road.txt): from the options to the
// help topic list, every mode's help page in list order and back to its topic, X leaving a page,
// then the credits roll and back, as the `menu` trace lists the pages.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace help_pages_e2e_test {

using prismora::test::LogMatches;
using prismora::test::ReplayOptions;
using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

// From the option list's first opening on: its pages, the help pages by kind and the credits.
std::vector<std::string> HelpTrace(const std::string& log) {
  std::vector<std::string> out;
  bool started = false;
  const std::regex line(
      R"(\[menu\] \[debug\] ((page \d+ title \d+ items \[[0-9 ]*\] cursor \d+)|help page kind \d|credits roll))");
  for (std::string entry : LogMatches(log, line)) {
    // The option list's page id is its own business; its title and items say which page it is.
    entry = std::regex_replace(entry, std::regex(R"(^page \d+ (title 5 items))"), "options $1");
    started = started || entry.rfind("options", 0) == 0;
    if (started) out.push_back(entry);
  }
  return out;
}

TEST(HelpPagesWalk, FromTheOptionsThroughEveryHelpPageAndTheCredits) {
  TempDir root;
  RunOptions options =
      ReplayOptions({.timeline = PRISMORA_SOURCE_DIR "/tests/e2e/help-road.txt",
                     .frames = 620,
                     .log_level = "debug",
                     .user_data_root = root.path()});
  // Six hundred frames of menus: on a busy machine well past the default two minutes.
  options.timeout = std::chrono::seconds(280);
  const auto run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::string list = "page 9 title 66 items [30 33 28 32 31 29] cursor ";
  const std::string opts = "options title 5 items [15 17 18 19] cursor 0";
  const std::string page = "page 0 title 0 items [] cursor 0";
  const std::vector<std::string> expected = {
      opts,
      list + "0", "help page kind 1", page,  // Blitz
      list + "0", "help page kind 4", page,  // back on its topic; down: Territory
      list + "1", "help page kind 0", page,  // Classic
      list + "2", "help page kind 2", page,  // Unarmed
      list + "3", "help page kind 3", page,  // Last Stand
      list + "4", "help page kind 5", page,  // Gauntlet, left with X
      list + "5", opts,                      // B: the option list
      "credits roll", page,                  // down three times: the credits
      "options title 5 items [15 17 18 19] cursor 3",  // B: back, on the credits item
  };
  EXPECT_EQ(HelpTrace(run.log), expected) << run.Describe();
}

}  // namespace help_pages_e2e_test
