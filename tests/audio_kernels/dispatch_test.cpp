// Building kernels by type code and running an op state's kernel list: which codes run, the
// stamp that runs a list once per pass, list order, and the kernel memory the delays claim.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"
#include "tests/audio_kernels/kernel_fixture.h"

namespace title::kernels::test {
namespace {

// A kernel area holding a halving gain ramp at offset 0 (settled, so it multiplies plainly) and
// a soft clipper at offset 64 whose curve is settled too.
struct Area {
  // The kernels sit at offsets 0 and 64, both multiples of 16, so the 16-byte alignment of the
  // array carries over to each of them.
  alignas(16) uint8_t bytes[1024];
  Area() {
    std::memset(bytes, 0, sizeof bytes);
    // A fresh ramp would glide from 0 to 1 over its first block, so current and target are set
    // equal here. The clipper's three pairs below are set equal for the same reason.
    auto* ramp = dsp_kernel_init_0(bytes, 0, 1);
    ramp->target_gain = ramp->current_gain = 0.5f;
    auto* clip = dsp_kernel_init_12(bytes + 64, 0, 1);
    clip->drive = clip->drive_target = 1.0f;
    clip->knee = clip->knee_target = 0.25f;
    clip->output_gain = clip->output_gain_target = 1.0f;
  }
};

// Expected clipper output at drive 1, knee 0.25 and output gain 1. Magnitudes up to 0.25 pass
// through and larger ones bend: 0.4 gives 0.4 / (C_ceil + 0.15). copysign puts the sign back, so
// the curve is odd.
float Clip(float x) {
  const float a = std::fabs(x);
  return std::copysign(a <= 0.25f ? a : a / (a + (C_ceil - 0.25f)), x);
}

TEST(KernelDispatch, CodesWithoutAKernelRunNothing) {
  for (int32_t code : {-1, 1, 2, 6, 8, 13, 16, 19, 200}) {
    Area area;
    std::vector<float> block = Block(1, 0.8f);
    // Must differ from the pass stamp 7, or the list would be skipped for that reason and the
    // codes would go untested.
    int32_t stamp = -3;
    const KernelSlot slots[] = {{code, 0}};
    EXPECT_EQ(dsp_kernel_run_list(slots, 1, &stamp, area.bytes, block.data(), Context(7), 1), 1);
    EXPECT_EQ(block, Block(1, 0.8f)) << code;
    // The stamp is stored even though no kernel in the list did anything.
    EXPECT_EQ(stamp, 7);
  }
}

TEST(KernelDispatch, OwnerRunTypesRunInTheirListPosition) {
  // Gain ramp, resampling delay and modulated delay: each changes what it owns when listed.
  alignas(16) uint8_t bytes[2048] = {};
  // One 256-sample block more than the 96 handed to the resampler: 97 * 256 = 24832 floats.
  std::vector<float> memory(97 * 256);
  KernelContext context = Context(1);
  context.kernel_memory = memory.data();
  context.kernel_memory_words = static_cast<uint32_t>(memory.size());
  auto* ramp = dsp_kernel_init_0(bytes, 0, 1);
  auto* resampler = dsp_kernel_init_11(bytes + 64, 0, 1, 96);
  auto* chorus = dsp_kernel_init_15(bytes + 128, 0, 1);
  const KernelSlot slots[] = {{0, 0}, {11, 64}, {15, 128}};
  std::vector<float> block = Block(1, 0.5f);
  int32_t stamp = 0;
  dsp_kernel_run_list(slots, 3, &stamp, bytes, block.data(), context, 1);
  EXPECT_EQ(ramp->current_gain, 1.0f);
  EXPECT_EQ(resampler->write_pos, 256u);
  EXPECT_GT(chorus->lfo_phase, 0.0f);
}

TEST(KernelDispatch, AnEqualStampRunsNothingAndAnEmptyListStillStoresTheStamp) {
  Area area;
  const KernelSlot slots[] = {{0, 0}};
  std::vector<float> block = Block(1, 0.8f);
  int32_t stamp = 5;
  // Stamp 5 meets pass 5, so the list is skipped. Had the ramp run, 0.8 would have become 0.4. The
  // return value is 1 either way.
  EXPECT_EQ(dsp_kernel_run_list(slots, 1, &stamp, area.bytes, block.data(), Context(5), 1), 1);
  EXPECT_EQ(block, Block(1, 0.8f));
  EXPECT_EQ(dsp_kernel_run_list(nullptr, 0, &stamp, area.bytes, block.data(), Context(6), 1), 1);
  EXPECT_EQ(stamp, 6);
}

// Order shows in the numbers because the clipper is not linear: ramp first gives 0.4 / (C_ceil +
// 0.15), clipper first gives 0.4 / (C_ceil + 0.55).
TEST(KernelDispatch, ListsRunInOrderAndAKernelListedTwiceRunsTwice) {
  struct Case {
    const char* name;
    std::vector<KernelSlot> slots;
    float expected;
  } cases[] = {
      {"ramp twice", {{0, 0}, {0, 0}}, 0.8f * 0.25f},
      {"ramp then clipper", {{0, 0}, {12, 64}}, Clip(0.8f * 0.5f)},
      {"clipper then ramp", {{12, 64}, {0, 0}}, Clip(0.8f) * 0.5f},
      {"an empty slot between", {{0, 0}, {-1, 0}, {12, 64}}, Clip(0.8f * 0.5f)},
  };
  for (const Case& c : cases) {
    // Fresh kernels for each case, so no state carries over from the case before.
    Area area;
    std::vector<float> block = Block(1, 0.8f);
    int32_t stamp = 0;
    dsp_kernel_run_list(c.slots.data(), static_cast<uint16_t>(c.slots.size()), &stamp, area.bytes,
                        block.data(), Context(1), 1);
    // The input is constant and both kernels are settled, so sample 100 stands for the whole
    // block.
    EXPECT_FLOAT_EQ(block[100], c.expected) << c.name;
  }
}

TEST(KernelDispatch, EveryKernelTypeIsBuiltWithinItsReservationAndOthersAreRefused) {
  // Fault counts outlive a test, so they are cleared before the exact totals below are checked.
  kernel_faults_reset();
  for (int32_t type = -1; type <= 20; ++type) {
    KernelStorage s;
    DspKernel* k = dsp_kernel_create(type, s.get(), 0x1234, 1, 4);
    // Size 0 marks a type code that has no kernel, and create must then return null.
    if (dsp_kernel_size(type) == 0) {
      EXPECT_EQ(k, nullptr) << type;
      continue;
    }
    ASSERT_NE(k, nullptr) << type;
    EXPECT_EQ(k->type, static_cast<uint32_t>(type));
    EXPECT_EQ(k->channels, 1);
    EXPECT_EQ(k->owner_name, 0x1234u);
    EXPECT_EQ(k->class_ref, kDspKernelClass);
    // Sizes in multiples of 16 let kernels be packed end to end without losing alignment.
    EXPECT_EQ(dsp_kernel_size(type) % 16, 0u);
  }
  EXPECT_EQ(kernel_fault_count(KernelFault::kUnknownType), 9u);  // -1, 1, 2, 6, 8, 13, 16, 19, 20
}

TEST(KernelDispatch, ChannelCountsAboveTheHistoriesAreClamped) {
  kernel_faults_reset();
  KernelStorage s;
  DspKernel* k = dsp_kernel_create(kKernelPeaking, s.get(), 0, 9);
  // Nine channels are cut to the maximum and counted as one fault; the kernel is still built.
  EXPECT_EQ(k->channels, kMaxKernelChannels);
  EXPECT_EQ(kernel_fault_count(KernelFault::kChannelsClamped), 1u);
}

TEST(KernelDispatch, DelayKernelsClaimTheirRingsInTheKernelMemory) {
  // Both delay types store the running count as their ring's position.
  KernelStorage a, b, c;
  auto* first = dsp_kernel_init_11(a.get(), 0, 1, 0);
  auto* second = dsp_kernel_init_11(b.get(), 0, 1, 0);
  auto* blocks = dsp_kernel_init_18(c.get(), 0, 2, 3);
  // Each claim takes the running count and returns the new one, so the calls must be chained in
  // order for the rings to follow one another.
  uint32_t count = dsp_kernel_claim_memory(&first->header, 0);
  count = dsp_kernel_claim_memory(&second->header, count);
  EXPECT_EQ(first->ring, 0u);
  EXPECT_EQ(second->ring, 256u);
  EXPECT_EQ(count, 768u);
  const uint32_t after = dsp_kernel_claim_memory(&blocks->header, count);
  EXPECT_EQ(blocks->ring_offset, 768u);
  EXPECT_GE(after, count + 8 * 256u);  // 2 channels x (3 + 1) blocks
  KernelStorage d;
  // A peaking filter has no ring, so the count of 40 comes back unchanged.
  EXPECT_EQ(dsp_kernel_claim_memory(&dsp_kernel_init_7(d.get(), 0, 1)->header, 40), 40u);
}

}  // namespace
}  // namespace title::kernels::test
