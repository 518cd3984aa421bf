// The one-pole filter ops: the cutoff is cutoff x scale x 2 ^ exponent within [20, 20000] Hz,
// the output gain gain x the level in decibels (never negative). Form A (one channel) caches
// all five inputs; form B leaves the cutoff uncached and drops a scale or exponent of 0.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/audio_kernel_ops/kernel_op_fixture.h"

namespace prismora::test {
namespace {

namespace k = title::kernels;

class OnePoleFilterTest : public KernelOpFixture {
 protected:
  // The two fields the op writes, whichever the kernel type.
  float* Cutoff() const {
    if (op()->shape().kernel_type == k::kKernelHighPass1) return &kernel<k::HighPass1Kernel>()->cutoff;
    return &kernel<k::LowPass1Kernel>()->target_cutoff;
  }
  float* Gain() const {
    if (op()->shape().kernel_type == k::kKernelHighPass1) return &kernel<k::HighPass1Kernel>()->out_gain;
    return &kernel<k::LowPass1Kernel>()->out_gain;
  }
  void Mark() {
    *Cutoff() = kMark;
    *Gain() = kMark;
  }
  // Inputs in record order: cutoff, exponent, scale, level, gain.
  void Inputs5(float cutoff, float exponent, float scale, float level, float gain) {
    Set({cutoff, exponent, scale, level, gain});
  }
};

TEST_F(OnePoleFilterTest, ConstantInputsAreWrittenOnceAndOnlyWhereTheyDifferFromTheSeeds) {
  // cutoff = scale = 1, exponent 0: every input of the high-pass equals its seed, while the
  // low-pass's cutoff seed is 0.
  const auto record = Inputs({K(1), K(0), K(1), K(0), K(1)});
  ASSERT_TRUE(Build({{title::kOpcodeOnePoleHighPass1, record}}));
  Mark();
  Frame(2);
  EXPECT_EQ(*Cutoff(), kMark);
  EXPECT_EQ(*Gain(), kMark);

  ASSERT_TRUE(Build({{title::kOpcodeOnePoleLowPass1, record}}));
  Mark();
  Frame();
  EXPECT_EQ(*Cutoff(), title::kFreqFloor) << "1 Hz, raised to the floor";
  EXPECT_EQ(*Gain(), kMark);
  Mark();
  Frame();
  EXPECT_EQ(*Cutoff(), kMark);
}

TEST_F(OnePoleFilterTest, CutoffAndGainAreDerivedAndBounded) {
  struct Case {
    const char* what;
    float cutoff, exponent, scale, level, gain;
    float want_cutoff, want_gain;
  };
  const float plus20 = static_cast<float>(std::exp(static_cast<double>((20.0f * title::kLevelScaleA) * title::kLevelScaleB)));
  const Case cases[] = {
      {"500 x 2 x 2 ^ 1", 500, 1, 2, 0, 1, 2000, 1},
      {"below the floor", 5, 0, 1, 0, 0.5f, title::kFreqFloor, 0.5f},
      {"above the ceiling", 1e6f, 0, 1, 0, 1, title::kFreqCeiling, 1},
      {"NaN cutoff", kNaN, 0, 1, 0, 1, title::kFreqFloor, 1},
      {"+20 dB at half gain", 1000, 0, 1, 20, 0.5f, 1000, 0.5f * plus20},
      {"a negative gain is 0", 1000, 0, 1, 0, -1, 1000, 0},
      {"a zero gain passes", 1000, 0, 1, 0, 0, 1000, 0},
      {"NaN gain is 0", 1000, 0, 1, 0, kNaN, 1000, 0},
  };
  for (uint32_t opcode : {title::kOpcodeOnePoleLowPass1, title::kOpcodeOnePoleHighPass1,
                          title::kOpcodeOnePoleLowPass2, title::kOpcodeOnePoleHighPass2,
                          title::kOpcodeOnePoleLowPass5}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "opcode " << opcode << ": " << c.what);
      ASSERT_TRUE(BuildDriven(opcode, 5));
      // Form B needs a changed scale or exponent before it forms a cutoff: start from another.
      Inputs5(c.cutoff, 3, 3, 3, 3);
      Frame();
      Mark();
      Inputs5(c.cutoff, c.exponent, c.scale, c.level, c.gain);
      Frame();
      EXPECT_FLOAT_EQ(*Cutoff(), c.want_cutoff);
      EXPECT_FLOAT_EQ(*Gain(), c.want_gain);
    }
  }
}

TEST_F(OnePoleFilterTest, FormBRecomputesFromTheCurrentInputsWhenAScaleOrExponentChanges) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeOnePoleLowPass2, 5));
  EXPECT_TRUE(static_cast<title::OnePoleFilterOp*>(op())->form_b());
  Mark();
  Inputs5(1000, 0, 1, 0, 1);  // scale equals its seed, exponent 0 is no factor
  Frame();
  EXPECT_EQ(*Cutoff(), kMark) << "nothing cached changed";
  Inputs5(2000, 0, 1, 0, 1);
  Frame();
  EXPECT_EQ(*Cutoff(), kMark) << "the cutoff alone writes nothing";
  Inputs5(2000, 1, 1, 0, 1);
  Frame();
  EXPECT_EQ(*Cutoff(), 4000.0f) << "the exponent's change brings the new cutoff in";
  Inputs5(2000, 1, 0.5f, 0, 1);
  Frame();
  EXPECT_EQ(*Cutoff(), 2000.0f) << "the scale's change keeps the exponent's factor";
  Mark();
  Inputs5(2000, 1, 0, 0, 1);
  Frame();
  EXPECT_EQ(*Cutoff(), kMark) << "a scale moving to 0 triggers nothing";
  Inputs5(2000, 2, 0, 0, 1);
  Frame();
  EXPECT_EQ(*Cutoff(), 8000.0f) << "and the next cutoff is formed without it";
  Inputs5(2000, 2, 0, 20, 1);
  Frame();
  Inputs5(2000, 2, 0, 20, 0.5f);
  Frame();
  EXPECT_NEAR(*Gain(), 5.0f, 1e-4f) << "a gain change keeps the level's factor";
}

TEST_F(OnePoleFilterTest, FormACachesTheCutoff) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeOnePoleLowPass1, 5));
  Inputs5(1000, 0, 1, 0, 1);
  Frame();
  EXPECT_EQ(*Cutoff(), 1000.0f);
  Inputs5(3000, 0, 1, 0, 1);
  Frame();
  EXPECT_EQ(*Cutoff(), 3000.0f);
}

}  // namespace
}  // namespace prismora::test
