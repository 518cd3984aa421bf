// The gain and direct-control ops pass their inputs to their kernels unchanged, each parameter
// only when its own input changed.
#include <gtest/gtest.h>

#include "tests/audio_kernel_ops/kernel_op_fixture.h"

namespace prismora::test {
namespace {

namespace k = title::kernels;

// Tests address the parameters by input index, so a loop over 0 to 5 can cover ports, kernel
// fields and cache words together.
class GainAndDirectControlTest : public KernelOpFixture {
 protected:
  // Index i is the driver port, the cache word and the parameter alike; the order of this table
  // must match the op's inputs. i must be within 0 to 5, as nothing checks it.
  static float* Param(k::ModulatedDelayKernel* kernel, int i) {
    float* p[6] = {&kernel->dry_gain, &kernel->wet_gain, &kernel->lfo_phase,
                   &kernel->lfo_rate, &kernel->depth,    &kernel->feedback};
    return p[i];
  }
};

TEST_F(GainAndDirectControlTest, TheGainOpWritesTheKernelsTargetGain) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeGain, 1));
  Set({0.5f});
  Frame();
  EXPECT_EQ(kernel<k::GainRampKernel>()->target_gain, 0.5f);
  EXPECT_EQ(cache()[0], 0.5f);
}

TEST_F(GainAndDirectControlTest, InputsEqualToTheKernelsDefaultsNeverWriteIt) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeDirectControl, 6));
  auto* kernel = this->kernel<k::ModulatedDelayKernel>();
  // Taken before the marks go in, because the marks overwrite these same fields.
  const float defaults[6] = {*Param(kernel, 0), *Param(kernel, 1), *Param(kernel, 2),
                             *Param(kernel, 3), *Param(kernel, 4), *Param(kernel, 5)};
  for (int i = 0; i < 6; ++i) driver()->values[i] = defaults[i];
  // The cache starts at the kernel's defaults, so even the first frame sees no change. Each mark
  // has its own value, which would also reveal a write to the wrong field.
  for (int i = 0; i < 6; ++i) *Param(kernel, i) = 100.0f + static_cast<float>(i);  // marks
  Frame(3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(*Param(kernel, i), 100.0f + static_cast<float>(i)) << i;
}

TEST_F(GainAndDirectControlTest, OneChangedInputWritesOnlyItsParameterAndCacheWord) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeDirectControl, 6));
  auto* kernel = this->kernel<k::ModulatedDelayKernel>();
  // Inputs copied from the cache count as unchanged, giving a settled state from which port 3
  // alone then moves.
  for (int i = 0; i < 6; ++i) driver()->values[i] = cache()[i];
  Frame();
  for (int i = 0; i < 6; ++i) *Param(kernel, i) = 100.0f;
  std::vector<float> before(cache(), cache() + 6);
  driver()->values[3] = 2.5f;
  Frame();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(*Param(kernel, i), i == 3 ? 2.5f : 100.0f) << i;
    EXPECT_EQ(cache()[i], i == 3 ? 2.5f : before[static_cast<size_t>(i)]) << i;
  }
}

}  // namespace
}  // namespace prismora::test
