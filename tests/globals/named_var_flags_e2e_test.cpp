// The set_var and run_command flags on the real program: each entry is reported, a bad one with
// the reason, and the run goes on.
#include <gtest/gtest.h>

#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

TEST(NamedVarFlagsEndToEnd, UnknownNamesAreReportedAndTheRunGoesOn) {
  RunOptions options;
  options.args = {"--set_var=missing_equals,no_such_variable=1",
                  "--run_command=no_such_command", "--exit_after_frames=3",
                  "--frame_pacing=false", "--virtual_clock=true",
                  // Nothing here looks at a picture: the null device keeps the run quick.
                  "--gpu_plugin="};
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(run.LogHas("set_var: 'no_such_variable=1' refused: no variable named "
                         "'no_such_variable'"))
      << run.log;
  EXPECT_TRUE(run.LogHas("set_var: 'missing_equals' refused: expected name=value")) << run.log;
  EXPECT_TRUE(run.LogHas("run_command: 'no_such_command' refused: no command named "
                         "'no_such_command'"))
      << run.log;
}

}  // namespace
}  // namespace prismora::test
