// The real program through forty pauses that change faster than the audio engine runs them (a
// resume, then a pad lost two to four frames later): every pause and resume the engine executes
// was requested, so the log holds no audio assertion.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e.h"

namespace {

using prismora::test::ReplayOptions;
using prismora::test::RunProgram;
using prismora::test::TempDir;

TEST(PauseRoad, QuickPausesAndUnplugsKeepEveryRequestBeforeItsExecution) {
  TempDir root;
  const auto run = RunProgram(ReplayOptions(
      {.timeline = PRISMORA_TEST_DATA_DIR "/e2e/pause-unplug-road.txt",
       .frames = 6800,
       .log_level = "debug",
       .user_data_root = root.path(),
       .extra = {"--audio_output=null"}}));
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_TRUE(run.LogHas("state 2 -> 3 (pad lost")) << "the unplugs paused the game";
  EXPECT_FALSE(run.LogHas("audio assertion failed")) << run.Describe().substr(0, 20'000);
}

}  // namespace
