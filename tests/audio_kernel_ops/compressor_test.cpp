// The compressors: attack (raised to 0 before its change test, at least the shortest attack),
// release (at least the shortest release), threshold and slope within [0, 1], a non-negative
// output gain; CompressorOp1 offers the kernel's gain as it stood at its last update.
#include <gtest/gtest.h>

#include "tests/audio_kernel_ops/kernel_op_fixture.h"

namespace prismora::test {
namespace {

namespace k = title::kernels;

// Feeds a compressor op through the driver in record order: attack, release, threshold, slope,
// output gain on ports 0 to 4. A test sets the ports, runs a frame, then reads the fields of the
// kernel directly.
class CompressorTest : public KernelOpFixture {
 protected:
  // Overwrites the kernel's fields but not the op's cache, so the next frame still compares
  // against the earlier inputs; a field that keeps kMark was skipped by the op.
  void Mark() {
    auto* c = kernel<k::CompressorKernel>();
    c->attack_time = c->release_time = c->threshold = c->slope = c->makeup_gain = kMark;
  }
};

TEST_F(CompressorTest, ParametersAreBounded) {
  struct Case {
    const char* what;
    float attack, release, threshold, slope, gain;
    float want_attack, want_release, want_threshold, want_slope, want_gain;
  };
  const float a = title::kMinAttackTime, r = title::kMinReleaseTime;
  const Case cases[] = {
      {"in range", 0.01f, 0.2f, 0.25f, 0.5f, 2, 0.01f, 0.2f, 0.25f, 0.5f, 2},
      {"below the shortest times", 0.001f, 0.01f, 0.25f, 0.5f, 1, a, r, 0.25f, 0.5f, 1},
      {"a negative attack", -1, 0.2f, 0.25f, 0.5f, 1, a, 0.2f, 0.25f, 0.5f, 1},
      {"threshold and slope above 1", 0.01f, 0.2f, 2, 3, 1, 0.01f, 0.2f, 1, 1, 1},
      {"negative threshold, slope and gain", 0.01f, 0.2f, -0.5f, -1, -1, 0.01f, 0.2f, 0, 0, 0},
      {"NaN everywhere takes the lower bounds", kNaN, kNaN, kNaN, kNaN, kNaN, a, r, 0, 0, 0},
  };
  for (uint32_t opcode : {title::kOpcodeCompressor1, title::kOpcodeCompressor6}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "opcode " << opcode << ": " << c.what);
      // A new graph for each case starts from a freshly seeded cache, so no case depends on what
      // the one before it wrote.
      ASSERT_TRUE(BuildDriven(opcode, 5));
      Set({c.attack, c.release, c.threshold, c.slope, c.gain});
      Frame();
      const auto* comp = kernel<k::CompressorKernel>();
      EXPECT_EQ(comp->attack_time, c.want_attack);
      EXPECT_EQ(comp->release_time, c.want_release);
      EXPECT_EQ(comp->threshold, c.want_threshold);
      EXPECT_EQ(comp->slope, c.want_slope);
      EXPECT_EQ(comp->makeup_gain, c.want_gain);
    }
  }
}

// The change test compares attack after raising it to 0, but threshold as it came in. With inputs
// -1 and 2 the cache holds 0 and 2, although the kernel gets the shortest attack and a threshold
// of 1.
TEST_F(CompressorTest, TheCacheKeepsTheRaisedAttackAndTheRawThreshold) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeCompressor2, 5));
  Set({-1, 0.2f, 2, 0.5f, 1});
  Frame();
  EXPECT_EQ(cache()[0], 0.0f);
  EXPECT_EQ(cache()[2], 2.0f);
  Mark();
  // Attack -2 becomes 0 and matches the cached 0; threshold 2 matches the cached raw 2. Neither
  // field is written again, so both marks survive.
  Set({-2, 0.2f, 2, 0.5f, 1});  // another attack below 0 is the same 0
  Frame();
  const auto* comp = kernel<k::CompressorKernel>();
  EXPECT_EQ(comp->attack_time, kMark);
  EXPECT_EQ(comp->threshold, kMark);
}

TEST_F(CompressorTest, AnOutputGainOfMinusZeroIsWrittenAsMinusZero) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeCompressor5, 5));
  Set({0.01f, 0.2f, 0.5f, 0.5f, -0.0f});
  Frame();
  // Bits are compared because -0.0f == 0.0f holds, so EXPECT_EQ would also accept a plain 0.
  EXPECT_TRUE(SameBits(kernel<k::CompressorKernel>()->makeup_gain, -0.0f));
}

TEST_F(CompressorTest, AConstantEqualToTheSeedLeavesTheKernelsDefault) {
  ASSERT_TRUE(Build({{title::kOpcodeCompressor1,
                      Inputs({K(title::kUnsetValue), K(0.2f), K(0.5f), K(0.5f), K(1)})}}));
  // Read before the first frame, so it is the default of the kernel. The attack input equals the
  // cache seed and never counts as a change, while 0.2 for release does.
  const float attack = kernel<k::CompressorKernel>()->attack_time;
  Frame(2);
  EXPECT_EQ(kernel<k::CompressorKernel>()->attack_time, attack);
  EXPECT_EQ(kernel<k::CompressorKernel>()->release_time, 0.2f);
}

TEST_F(CompressorTest, TheFirstClassOffersTheGainOfItsLastUpdate) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeCompressor1, 5));
  EXPECT_EQ(op()->value(instance_, 0), 1.0f) << "the constructed gain before any update";
  auto* comp = kernel<k::CompressorKernel>();
  comp->gain = 0.3f;
  Frame();
  EXPECT_EQ(op()->value(instance_, 0), 0.3f);
  // The op returns a copy taken during its update, not the live field, so 0.4 shows only after the
  // next frame, even though that frame brings no new input.
  comp->gain = 0.4f;
  EXPECT_EQ(op()->value(instance_, 0), 0.3f) << "not before the next update";
  Frame();  // no input changed
  EXPECT_EQ(op()->value(instance_, 0), 0.4f);
  g_reports = 0;
  // Port 0 is the sole value port of this op; asking for port 1 gives kFloorValue and one report.
  EXPECT_EQ(op()->value(instance_, 1), title::kFloorValue);
  EXPECT_EQ(g_reports.load(), 1);
}

}  // namespace
}  // namespace prismora::test
