// The end-to-end runner's limits: a run past its time is asked to stop first, so what it writes
// on the way out (the program's log) is there to read; one that ignores the request is killed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "tests/support/e2e.h"

namespace {

using prismora::test::RunOptions;
using prismora::test::RunProgram;

RunOptions Shell(const std::string& script) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script};
  options.timeout = std::chrono::seconds(1);
  options.capture_log = false;
  return options;
}

TEST(RunLimits, ARunPastItsTimeIsAskedToStopAndHasItsSayBeforeItEnds) {
  const auto result =
      RunProgram(Shell("trap 'echo stopping cleanly; exit 3' TERM; while :; do sleep 0.05; done"));
  EXPECT_TRUE(result.timed_out) << result.Describe();
  EXPECT_NE(result.out.find("stopping cleanly"), std::string::npos) << result.Describe();
  EXPECT_EQ(result.exit_status, 3) << result.Describe();
}

TEST(RunLimits, ARunThatIgnoresTheStopIsKilledAfterTheGrace) {
  const auto result = RunProgram(Shell("trap '' TERM; while :; do sleep 0.05; done"));
  EXPECT_TRUE(result.timed_out) << result.Describe();
  EXPECT_EQ(result.signal, SIGKILL) << result.Describe();
}

// What the runner's stop is for: the program, stopped at its time limit, still writes out its
// log, so a run that took too long shows how far it got.
TEST(RunLimits, TheProgramStoppedAtItsTimeLimitLeavesItsLog) {
  RunOptions options;
  options.args = {"--gpu_plugin=", "--frame_pacing=false", "--virtual_clock=true"};
  options.timeout = std::chrono::seconds(3);
  const auto result = RunProgram(options);
  EXPECT_TRUE(result.timed_out) << result.Describe();
  EXPECT_TRUE(result.LogHas("frame")) << result.Describe();
}

}  // namespace
