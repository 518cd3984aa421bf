// The sample-length and delay-line ops turn seconds into whole counts: samples for the sample
// memory (at most its 96 blocks), blocks for the delay line (at most its capacity - 1), with
// negative and NaN times counting 0; the delay's feedback and levels are bounded.
#include <gtest/gtest.h>

#include "tests/audio_kernel_ops/kernel_op_fixture.h"

namespace prismora::test {
namespace {

namespace k = title::kernels;

class DelayOpsTest : public KernelOpFixture {
 protected:
  // The maximum delay is a single record word ahead of the four input triples (delay, feedback,
  // wet, dry). It fixes the capacity when the graph is built, whereas the triples are read per
  // frame.
  bool BuildDelay(uint32_t opcode, float max_delay) {
    return BuildDriven(opcode, 4, {ImageBuilder::f(max_delay)});
  }
};

// Seconds are multiplied by 48000 and truncated: 0.1 s gives 4800. 0.6 s would give 28800 and is
// held to 96 x 256 = 24576, and -0.00001 s gives -0.48, which truncates to 0.
TEST_F(DelayOpsTest, TheSampleLengthIsTheTimeInSamplesWithinTheMemory) {
  struct Case {
    const char* what;
    float seconds;
    int32_t samples;
  };
  const Case cases[] = {
      {"0.1 s", 0.1f, 4800},
      {"0.5 s", 0.5f, 24000},
      {"past 96 x 256 samples: the memory's size", 0.6f, 24576},
      {"far past the 32-bit range", 1e30f, 24576},
      {"a product between -1 and 0", -0.00001f, 0},
      {"a negative time is no time (not the longest one)", -0.05f, 0},
      {"NaN", kNaN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(BuildDriven(title::kOpcodeSampleLength, 1));
    auto* memory = kernel<k::ResamplingDelayKernel>();
    EXPECT_EQ(memory->ring_blocks, 96u);
    // No valid length is negative, so a result of 0 in the last three cases proves that the op
    // wrote it and did not just leave the field alone.
    memory->target_lag = -7;  // mark
    Set({c.seconds});
    Frame();
    EXPECT_EQ(memory->target_lag, c.samples);
  }
}

// The seconds are what is compared with the cache, not the resulting count: 0.0 equals the seed
// and writes nothing, while -0.05 in the test above differs from it and does write a length of 0.
TEST_F(DelayOpsTest, ALengthEqualToTheSeedIsNotWritten) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeSampleLength, 1));
  kernel<k::ResamplingDelayKernel>()->target_lag = -7;
  Set({0.0f});
  Frame();
  EXPECT_EQ(kernel<k::ResamplingDelayKernel>()->target_lag, -7);
}

TEST_F(DelayOpsTest, TheCapacityComesFromTheRecordsMaximumDelayWithinBounds) {
  struct Case {
    const char* what;
    uint32_t opcode;
    float max_delay;
    uint32_t blocks;
    uint16_t channels;
  };
  // Blocks are seconds x 48000 / 256, so 2 s gives 375 and the 10 s ceiling gives 1875. The lower
  // bound of one block keeps the ring from being empty for zero or negative records.
  const Case cases[] = {
      {"0.5 s: 93.75 blocks, truncated", title::kOpcodeDelayLine1, 0.5f, 93, 1},
      {"two channels", title::kOpcodeDelayLine2, 2.0f, 375, 2},
      {"negative: as kFloorValue, then one block at least", title::kOpcodeDelayLine1, -1.0f, 1, 1},
      {"-0", title::kOpcodeDelayLine1, -0.0f, 1, 1},
      {"far too long: 10 s at most", title::kOpcodeDelayLine2, 1e6f, 1875, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(BuildDelay(c.opcode, c.max_delay));
    const auto* line = kernel<k::BlockDelayKernel>();
    EXPECT_EQ(line->ring_blocks, c.blocks);
    EXPECT_EQ(line->header.channels, c.channels);
  }
}

// Delays are truncated to whole blocks: 0.1 s is 18.75 and becomes 18, 0.2 s is 37.5 and becomes
// 37. Feedback keeps its sign within [-1, 1], while wet and dry stop at 0 below and so cannot
// invert the signal.
TEST_F(DelayOpsTest, DelayFeedbackAndLevelsAreBounded) {
  struct Case {
    const char* what;
    float delay, feedback, wet, dry;
    uint32_t blocks;
    float send, wet_gain, dry_gain;
  };
  // Capacity 93 blocks: delays up to 92.
  const Case cases[] = {
      {"in range", 0.1f, 0.5f, 0.7f, 0.25f, 18, 0.5f, 0.7f, 0.25f},
      {"past the capacity; feedback above 1", 10.0f, 2.0f, 1.0f, 1.0f, 92, 1.0f, 1.0f, 1.0f},
      {"negative delay and feedback below -1", -1.0f, -2.0f, -0.5f, -0.5f, 0, -1.0f, 0.0f, 0.0f},
      {"NaN everywhere takes the lower bounds", kNaN, kNaN, kNaN, kNaN, 0, -1.0f, 0.0f, 0.0f},
      {"levels of 0 reach the kernel, whose default is 1", 0.2f, 0.0f, 0.0f, 0.0f, 37, 0.0f, 0.0f,
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rebuilding restores the kernel's default levels of 1; without it the last case could find
    // zeros left by an earlier case instead of zeros written by its own frame.
    ASSERT_TRUE(BuildDelay(title::kOpcodeDelayLine1, 0.5f));
    Set({c.delay, c.feedback, c.wet, c.dry});
    Frame();
    const auto* line = kernel<k::BlockDelayKernel>();
    EXPECT_EQ(line->delay_blocks, c.blocks);
    EXPECT_EQ(line->send_gain, c.send);
    EXPECT_EQ(line->wet_gain, c.wet_gain);
    EXPECT_EQ(line->dry_gain, c.dry_gain);
  }
}

TEST_F(DelayOpsTest, ALevelOfMinusZeroIsWrittenAsMinusZero) {
  ASSERT_TRUE(BuildDelay(title::kOpcodeDelayLine1, 0.5f));
  Set({0.1f, 0.0f, -0.0f, 1.0f});
  Frame();
  // The lower bound of 0 must let -0 through with its sign; only a bitwise check can tell, as the
  // two zeros compare equal.
  EXPECT_TRUE(SameBits(kernel<k::BlockDelayKernel>()->wet_gain, -0.0f));
}

}  // namespace
}  // namespace prismora::test
