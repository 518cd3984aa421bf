// The graph timing dump of a game run: with the switch set, the game prints at exit one row per
// graph it played (the master, banks A and B, and the numbered banks' shared graph), though its
// orderly shutdown has released every graph by the time the engine's threads are joined.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

TEST(GraphTimingDump, AGameRunPrintsARowPerGraphAtExit) {
  RunOptions options;
  options.program = WORLD_HARNESS_EXE;
  options.args = {"--gpu_plugin=", "--frame_pacing=false", "--audio_output=null",
                  "--set_var=audio_graph_timing=1", "--exit_after_frames=120"};
  const RunResult result = RunProgram(options);
  ASSERT_EQ(result.exit_status, 0) << result.Describe();
  const size_t heading = result.out.find("audio graph timing");
  ASSERT_NE(heading, std::string::npos) << result.Describe();
  const std::string table = result.out.substr(heading);
  for (const char* graph : {"  master x", "  bank_a x", "  bank_b x", "  bank x"}) {
    EXPECT_NE(table.find(graph), std::string::npos) << graph << " missing from:\n" << table;
  }
  // Every row names the uses it had and the passes it was timed, not the none left at exit,
  // and no column stands for a section nothing times.
  EXPECT_EQ(table.find(" x0 "), std::string::npos) << table;
  EXPECT_EQ(table.find(" 0 passes"), std::string::npos) << table;
  EXPECT_NE(table.find("(ms in section 1, then"), std::string::npos) << table;
}

}  // namespace
}  // namespace prismora::test
