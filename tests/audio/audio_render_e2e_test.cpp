// The audio_render tool as a user runs it: its help, a --play entry that does not exist, and the
// six-channel file an outside player reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

using prismora::test::RunOptions;
using prismora::test::RunProgram;
using prismora::test::RunResult;

// Each test starts the built program as a user would through RunTool, which allows it 120 seconds
// and leaves its log uncaptured. It is then judged from outside: by exit status, by its two text
// streams, or by the bytes of the file it wrote into a temporary directory.
RunResult RunTool(std::vector<std::string> args) {
  RunOptions options;
  options.program = AUDIO_RENDER_EXE;
  options.args = std::move(args);
  options.capture_log = false;
  options.timeout = std::chrono::seconds(120);
  return RunProgram(options);
}

TEST(AudioRenderTool, HelpPrintsTheUsageAndExitsZero) {
  for (const char* ask : {"--help", "-h"}) {
    SCOPED_TRACE(ask);
    const RunResult run = RunTool({ask});
    EXPECT_EQ(run.exit_status, 0) << run.Describe();
    EXPECT_TRUE(run.OutHas("usage: audio_render --out=F.wav")) << run.Describe();
    EXPECT_TRUE(run.OutHas("--kernel=TYPE")) << run.Describe();
    EXPECT_EQ(run.err, "") << run.Describe();
  }
}

TEST(AudioRenderTool, APlayEntryThatDoesNotExistIsAnError) {
  prismora::test::TempDir dir;
  const RunResult run =
      RunTool({"--dataset=" + (prismora::test::BinFolder() / "game" / "audio").string(),
               "--play=demo:no_such_entry@0", "--seconds=0.2",
               "--out=" + (dir / "x.wav").string()});
  EXPECT_EQ(run.exit_status, 1) << run.Describe();
  EXPECT_TRUE(run.ErrHas("audio_render: --play demo:no_such_entry: cannot be played"))
      << run.Describe();
}

TEST(AudioRenderTool, SixChannelFilesCarryTheSpeakerMask) {
  prismora::test::TempDir dir;
  const auto out = dir / "six.wav";
  const RunResult run = RunTool({"--channels=6", "--test-tone=440", "--seconds=0.1",
                                 "--out=" + out.string()});
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const std::string bytes = prismora::test::ReadFile(out);
  // Fatal on failure, because the reads below index up to byte 43 unchecked. An extensible header
  // takes 12 + 48 + 8 = 68 bytes, so a longer file also holds sample data.
  ASSERT_GT(bytes.size(), 68u);
  // Reads a little-endian pair. The casts to uint8_t stop a signed char from spreading its sign:
  // bytes FE FF give 0xFE | 0xFF00 = 0xFFFE.
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  EXPECT_EQ(u16(20), 0xFFFEu) << "WAVE_FORMAT_EXTENSIBLE";
  EXPECT_EQ(u16(22), 6u);
  // The mask is 32 bits wide, so it is joined from two halves; 0x3F sets six bits, one per
  // channel.
  EXPECT_EQ(u16(40) | u16(42) << 16, 0x3Fu) << "5.1: front left, right, centre, LFE, rear left, right";
}

}  // namespace
