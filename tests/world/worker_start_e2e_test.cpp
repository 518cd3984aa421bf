// A particle worker that cannot be started ends start-up with status 1 and names the worker,
// instead of leaving the first frame waiting for its report. The fault is injected into the
// host's thread creation; the six workers are the first threads the title starts.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e.h"

namespace {

using prismora::test::RunOptions;
using prismora::test::RunProgram;

TEST(WorkerStart, AFailedWorkerStartEndsStartUpWithStatusOneNamingTheWorker) {
  const struct {
    int creation;
    const char* worker;
  } cases[] = {{1, "particle worker 0 could not be started"},
               {6, "particle worker 5 could not be started"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.worker);
    RunOptions options;
    options.args = {"--frame_pacing=false", "--virtual_clock=true", "--exit_after_frames=2",
                    "--create_thread_fails_at=" + std::to_string(c.creation),
                    // The workers are the point, not the picture: no software rendering.
                    "--gpu_plugin="};
    const auto result = RunProgram(options);
    EXPECT_EQ(result.exit_status, 1) << result.Describe();
    EXPECT_TRUE(result.LogHas(c.worker)) << result.Describe();
    EXPECT_TRUE(result.LogHas("Start-up failed: the particle pool and its workers"))
        << result.Describe();
  }
}

}  // namespace
