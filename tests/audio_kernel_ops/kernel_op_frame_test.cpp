// The frame every kernel-backed class shares: each opcode builds its class with its kernel type
// and channel count at an offset that moves the state area on by the class's bytes; inputs are
// constants or other ops' values; an input is written when it changed and only then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/audio_kernel_ops/kernel_op_fixture.h"

namespace prismora::test {
namespace {

using title::kNoIndex;
namespace k = title::kernels;

struct ClassCase {
  uint32_t opcode;
  uint32_t inputs;
  int32_t type;
  uint16_t channels;
  uint32_t extension_bytes;
  uint32_t cache_bytes;
};

class KernelOpFrameTest : public KernelOpFixture {};

TEST_F(KernelOpFrameTest, EveryOpcodeBuildsItsKernelInItsReservedBytes) {
  const ClassCase cases[] = {
      {97, 1, k::kKernelGainRamp, 1, 32, 4},
      {100, 1, k::kKernelResamplingDelay, 1, 48, 4},
      {112, 6, k::kKernelModulatedDelay, 1, 1584, 24},
      {118, 4, k::kKernelBlockDelay, 1, 48, 16},
      {119, 4, k::kKernelBlockDelay, 2, 48, 16},
      {188, 5, k::kKernelPitchTracker, 1, 144, 36},
      {133, 7, k::kKernelPeaking, 1, 160, 28},
      {134, 7, k::kKernelPeaking, 2, 160, 28},
      {135, 7, k::kKernelPeaking, 5, 160, 28},
      {139, 7, k::kKernelLowShelf, 1, 160, 28},
      {141, 7, k::kKernelLowShelf, 5, 160, 28},
      {142, 7, k::kKernelHighShelf, 1, 160, 28},
      {144, 7, k::kKernelHighShelf, 5, 160, 28},
      {145, 7, k::kKernelResonantLowPass, 1, 368, 28},
      {146, 7, k::kKernelResonantLowPass, 2, 368, 28},
      {147, 7, k::kKernelResonantLowPass, 5, 368, 28},
      {109, 4, k::kKernelSoftClipper, 1, 48, 16},
      {110, 4, k::kKernelSoftClipper, 2, 48, 16},
      {111, 4, k::kKernelSoftClipper, 5, 48, 16},
      {178, 10, k::kKernelLowShelf, 1, 368, 40},
      {179, 10, k::kKernelLowShelf, 2, 368, 40},
      {127, 5, k::kKernelLowPass1, 1, 96, 20},
      {128, 5, k::kKernelHighPass1, 1, 272, 20},
      {129, 5, k::kKernelHighPass1, 2, 272, 16},
      {130, 5, k::kKernelLowPass1, 2, 96, 16},
      {131, 5, k::kKernelLowPass1, 5, 96, 16},
      {148, 5, k::kKernelCompressor, 1, 96, 24},
      {149, 5, k::kKernelCompressor, 2, 96, 20},
      {150, 5, k::kKernelCompressor, 5, 96, 20},
      {173, 5, k::kKernelCompressor, 6, 96, 20},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "opcode " << c.opcode);
    // The delay lines carry their maximum delay in front of the inputs.
    std::vector<uint32_t> prefix;
    if (c.opcode == 118 || c.opcode == 119) prefix = {ImageBuilder::f(0.5f)};
    ASSERT_TRUE(BuildDriven(c.opcode, c.inputs, prefix));
    EXPECT_EQ(op()->kernel_offset(), 0u);
    EXPECT_EQ(graph_->state_area_size(), c.extension_bytes);
    EXPECT_EQ(op()->inline_size(), c.cache_bytes);
    EXPECT_EQ(op()->source_kind(instance_), static_cast<uint32_t>(c.type));
    const auto* header = kernel<k::DspKernel>();
    EXPECT_EQ(header->type, static_cast<uint32_t>(c.type));
    EXPECT_EQ(header->channels, c.channels);
    EXPECT_GE(c.extension_bytes, k::dsp_kernel_size(c.type));
  }
}

TEST_F(KernelOpFrameTest, OffsetsRunOnByEachClassesBytesAndTheShelfSaturatorHoldsThreeKernels) {
  ASSERT_TRUE(Build({{97, K(1.0f)},
                     {145, Inputs({K(1), K(0), K(1), K(0), K(0), K(1), K(1)})},
                     {178, Inputs({K(0), K(1), K(100), K(1), K(0), K(1), K(0), K(1), K(0),
                                   K(1)})},
                     {118, Inputs({{ImageBuilder::f(0.1f)}, K(0), K(0), K(1), K(1)})}}));
  EXPECT_EQ(op(1)->kernel_offset(), 0u);
  EXPECT_EQ(op(2)->kernel_offset(), 32u);
  EXPECT_EQ(op(3)->kernel_offset(), 400u);
  EXPECT_EQ(op(4)->kernel_offset(), 768u);
  EXPECT_EQ(graph_->state_area_size(), 816u);
  auto* shelf = static_cast<title::ShelfSaturatorOp*>(op(3));
  EXPECT_EQ(op(3)->kernel_at<k::DspKernel>(instance_, shelf->shaper_offset())->type,
            static_cast<uint32_t>(k::kKernelSoftClipper));
  EXPECT_EQ(op(3)->kernel_at<k::DspKernel>(instance_, shelf->second_shelf_offset())->type,
            static_cast<uint32_t>(k::kKernelLowShelf));
  // Caches of 4 and 28 bytes still start on 16-byte boundaries.
  for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(op(i)->inline_offset() % 16, 0u) << i;
  EXPECT_LT(op(1)->inline_offset(), op(2)->inline_offset());
}

TEST_F(KernelOpFrameTest, AGraphOfOtherFamiliesReservesNothing) {
  Build({});  // no instance: nothing in the graph keeps per-instance data
  ASSERT_NE(graph_, nullptr);
  EXPECT_EQ(graph_->state_area_size(), 0u);
}

TEST_F(KernelOpFrameTest, TheRecordOnlyOpBuildsAndHoldsNothingPerInstance) {
  ASSERT_TRUE(Build({{title::kOpcodeRecordOnly, {1, 2, 3, 4, 5, 6, 7, 8}}, {97, K(0.5f)}}));
  EXPECT_EQ(graph_->op(1)->inline_size(), 0u);
  EXPECT_EQ(graph_->state_area_size(), 32u);
  Frame();
  EXPECT_EQ(kernel<k::GainRampKernel>(2)->target_gain, 0.5f);
}

// What frames write: the kernel's gain is reset to a mark after each frame, so a frame that
// writes nothing leaves the mark.
struct ChangeCase {
  const char* what;
  std::vector<uint32_t> triple;
  std::vector<float> driver;  // the driver's port 0 on each frame
  std::vector<bool> writes;   // per frame
  float written;              // what a write stores (bitwise; NaN allowed)
  int reports_per_frame;
  // The loader refuses a bad index, so these stand for an image changed in memory: the index
  // word is patched after the build.
  uint32_t patched_index = kNoIndex;
};

TEST_F(KernelOpFrameTest, AnInputIsWrittenOnlyWhenItChanged) {

  const ChangeCase cases[] = {
      {"a constant is written by the first frame only", K(0.25f), {0, 0, 0},
       {true, false, false}, 0.25f, 0},
      {"a constant equal to the seed is never written: the kernel keeps its default",
       K(title::kUnsetValue), {0, 0}, {false, false}, 0.0f, 0},
      {"a NaN input is rewritten on every frame", From(0, 0), {kNaN, kNaN, kNaN},
       {true, true, true}, kNaN, 0},
      {"a connected input follows its source", From(0, 0), {0.5f, 0.5f, 0.75f},
       {true, false, true}, 0.75f, 0},
      {"an index of -2 is no constant: reported, and its constant taken", K(0.5f), {0, 0},
       {true, false}, 0.5f, 1, 0xFFFFFFFEu},
      {"an index at the op count is reported", K(0.5f), {0, 0}, {true, false}, 0.5f, 1, 2},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Build({{97, c.triple}}));
    if (c.patched_index != kNoIndex) {
      auto* record = const_cast<uint8_t*>(graph_->program_start() + op()->record_offset());
      title::store_be32(record + 4, c.patched_index);
    }
    auto* gain = kernel<k::GainRampKernel>();
    EXPECT_EQ(gain->target_gain, 1.0f);  // the constructor's
    gain->target_gain = kMark;
    float last = kMark;
    for (size_t f = 0; f < c.writes.size(); ++f) {
      driver()->values[0] = c.driver[f];
      g_reports = 0;
      Frame();
      EXPECT_EQ(g_reports.load(), c.reports_per_frame) << "frame " << f;
      if (c.writes[f]) {
        EXPECT_FALSE(SameBits(gain->target_gain, kMark)) << "frame " << f;
        last = gain->target_gain;
      } else {
        EXPECT_TRUE(SameBits(gain->target_gain, kMark)) << "frame " << f;
      }
      gain->target_gain = kMark;
    }
    if (std::find(c.writes.begin(), c.writes.end(), true) != c.writes.end()) {
      EXPECT_TRUE(SameBits(last, c.written) || (std::isnan(last) && std::isnan(c.written)))
          << last;
    }
  }
}

TEST_F(KernelOpFrameTest, AConnectedInputPassesItsOwnPortToItsSource) {
  ASSERT_TRUE(Build({{97, From(0, 5)}}));
  driver()->values[5] = 0.3f;
  Frame();
  EXPECT_EQ(driver()->last_port, 5u);
  EXPECT_EQ(kernel<k::GainRampKernel>()->target_gain, 0.3f);
}

}  // namespace
}  // namespace prismora::test
