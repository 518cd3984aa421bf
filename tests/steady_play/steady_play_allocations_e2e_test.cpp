// The real program, paced as a player runs it, makes no heap allocation on any thread through
// frames 300 to 899 of a four-player game, at the info and at the debug log level, with a wave
// of every spawn code, every player's bomb, a death of each player and the respawns inside them.
#include <gtest/gtest.h>

#include <string>

#include "bench/support/allocation_counter.h"
#include "tests/harness/steady_play_game.h"

namespace {

class SteadyPlayAllocations : public testing::TestWithParam<const char*> {};

TEST_P(SteadyPlayAllocations, PacedFourPlayerGameAllocatesNothing) {
  if (!bench_support::counting_allocations()) {
    GTEST_SKIP() << "this build's sanitizer owns the allocator; nothing is counted";
  }
  harness::SteadyPlayOptions options;
  options.log_level = GetParam();
  options.incidents = true;
  static harness::SteadyPlayFigures figures;
  figures = {};
  rusage usage{};
  std::string error;
  ASSERT_TRUE(harness::PlaySteadyGame(options, &figures, &usage, &error)) << error;

  // The incidents happened, so the count below covers them.
  EXPECT_GT(figures.waves, 0);
  EXPECT_GT(figures.bombs_fired, 0);
  EXPECT_GT(figures.deaths, 0);
  EXPECT_GT(figures.respawns, 0);

  std::string by_thread;
  for (int32_t i = 0; i < figures.thread_count; ++i) {
    by_thread += std::string(" ") + figures.threads[i].name + ": " +
                 std::to_string(figures.threads[i].allocations) + ";";
  }
  EXPECT_EQ(figures.allocations, 0u)
      << "allocations by thread:" << by_thread
      << " (PRISMORA_ALLOCATION_TRACE=1 prints each one's stack)";
}

INSTANTIATE_TEST_SUITE_P(LogLevels, SteadyPlayAllocations, testing::Values("info", "debug"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
