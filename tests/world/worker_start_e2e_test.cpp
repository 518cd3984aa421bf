// A particle worker that cannot be started ends start-up with status 1 and names the worker,
// instead of leaving the first frame waiting for its report. The fault is injected into the
// host's thread creation; the particle workers are the first threads the title starts.
#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/e2e.h"
#include "world/particle_frame.h"

namespace {

using prismora::test::RunOptions;
using prismora::test::RunProgram;

// The start caps the workers at the cores the process may use, and the program inherits this
// process's cores: on a four-core machine (or under taskset) the sixth thread made is not a
// worker.
int WorkersThisProcessStarts() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::clamp(CPU_COUNT(&set), 1, static_cast<int>(title::kTitleParticleWorkers));
}

TEST(WorkerStart, AFailedWorkerStartEndsStartUpWithStatusOneNamingTheWorker) {
  const int last = WorkersThisProcessStarts() - 1;
  const struct {
    int creation;
    std::string worker;
  } cases[] = {{1, "particle worker 0 could not be started"},
               {last + 1, "particle worker " + std::to_string(last) + " could not be started"}};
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
