// The real program, paced as a player runs it, makes no heap allocation on any thread through
// frames 300 to 899 of a four-player game, at the info and at the debug log level.
#include <gtest/gtest.h>

#include <string>

#include "bench/support/allocation_counter.h"
#include "runtime/audio/voices.h"
#include "tests/harness/steady_play_game.h"

namespace {

// One allocation is still known in play: each music packet is copied into the audio stack's
// queue (zev::audio::xaudio_voice_submit_packet). Its fix is under way; until it lands those allocations are
// counted apart and reported. Set this to false once it has landed: every allocation then fails.
constexpr bool kMusicPacketCopySetApart = true;

class SteadyPlayAllocations : public testing::TestWithParam<const char*> {};

TEST_P(SteadyPlayAllocations, PacedFourPlayerGameAllocatesNothing) {
  if (!bench_support::counting_allocations()) {
    GTEST_SKIP() << "this build's sanitizer owns the allocator; nothing is counted";
  }
  harness::SteadyPlayOptions options;
  options.log_level = GetParam();
  if (kMusicPacketCopySetApart) {
    options.set_apart_function = reinterpret_cast<const void*>(&zev::audio::xaudio_voice_submit_packet);
  }
  static harness::SteadyPlayFigures figures;
  figures = {};
  rusage usage{};
  std::string error;
  ASSERT_TRUE(harness::PlaySteadyGame(options, &figures, &usage, &error)) << error;

  std::string by_thread;
  for (int32_t i = 0; i < figures.thread_count; ++i) {
    by_thread += std::string(" ") + figures.threads[i].name + ": " +
                 std::to_string(figures.threads[i].allocations) + ";";
  }
  EXPECT_EQ(figures.allocations - figures.set_apart, 0u)
      << "allocations by thread:" << by_thread
      << " (PRISMORA_ALLOCATION_TRACE=1 prints each one's stack)";
  if (kMusicPacketCopySetApart) {
    RecordProperty("music_packet_allocations", std::to_string(figures.set_apart));
    std::printf("music packet copies, counted apart: %llu\n",
                static_cast<unsigned long long>(figures.set_apart));
  }
}

INSTANTIATE_TEST_SUITE_P(LogLevels, SteadyPlayAllocations, testing::Values("info", "debug"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
