/*
 * Checks the audio block routines: resampling a span of source samples to 256 outputs, turning
 * big-endian 16-bit PCM into floats, and smoothing with a filter that keeps state between blocks.
 * Resampling and conversion have a scalar and a vector path, chosen by global switches, and both
 * are held to the same results. The smoothing tests cut a signal into blocks and swap its channels
 * to show that neither changes the output.
 */
#include "audio/graph/sample_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "audio/base/sample_globals.h"

namespace title {
namespace {

// A sine on a slow rise, so neighbouring samples differ and a read from the wrong place shows in
// the output.
std::vector<float> Ramp(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = std::sin(0.37f * static_cast<float>(i)) + 0.01f * i;
  return v;
}

// The switches are globals, so they go back to 0 after each test; otherwise a later test would run
// on the path chosen by an earlier one.
class Switches : public ::testing::Test {
 protected:
  void TearDown() override {
    pcm_convert_select_ab.value = 0;
    pcm_convert_select_cd.value = 0;
  }
};

TEST_F(Switches, UnitRatioCopiesAndSpanZeroHoldsTheFirstSample) {
  // The pair's second source starts at 600 and a span of 512 reads up to its sample 511.
  const std::vector<float> source = Ramp(1200);
  for (uint8_t vector : {0, 1}) {
    SCOPED_TRACE(vector ? "vector" : "scalar");
    pcm_convert_select_ab.value = vector;
    std::vector<float> out(256), b(256);
    sample_block_resample(777, source.data(), out.data(), kUnitRatio);
    EXPECT_EQ(0, std::memcmp(out.data(), source.data(), 1024)) << "the span is not read";
    // A span of 0 makes the source step 0, so all 256 outputs read position 0. The ratio is kept
    // off unity, which would take the copying path instead.
    sample_block_resample(0, source.data(), out.data(), 0.5f);
    for (float v : out) ASSERT_EQ(v, source[0]);
    // 512 source samples over 256 outputs is a step of 2: output 1 falls on sample 2 and output
    // 255 on sample 510.
    sample_block_resample_pair(512, source.data(), source.data() + 600, out.data(), b.data(), 2.0f);
    EXPECT_EQ(out[0], source[0]);
    EXPECT_EQ(out[1], source[2]) << "frac 0 gives the source sample itself";
    EXPECT_EQ(b[1], source[602]);
    EXPECT_FLOAT_EQ(out[255], source[510]);
  }
}

TEST_F(Switches, VectorAndScalarPathsAgreeWithinOneUlp) {
  const std::vector<float> source = Ramp(1100);
  std::mt19937 random(5);
  for (int trial = 0; trial < 200; ++trial) {
    const uint32_t span = random() % 1025;
    std::vector<float> scalar(256), vector(256);
    sample_block_resample_scalar(span, source.data(), scalar.data(), 1.5f);
    sample_block_resample_vector(span, source.data(), vector.data(), 1.5f);
    for (int i = 0; i < 256; ++i) {
      // One unit in the last place of the samples interpolated between (the fused and the
      // unfused sums round once and twice).
      const size_t at = static_cast<size_t>(i) * span / 256;
      // The larger neighbour sets the tolerance, as the distance to the next float grows with
      // magnitude.
      const float m = std::fmax(std::fabs(source[at]), std::fabs(source[at + 1]));
      ASSERT_LE(std::fabs(scalar[i] - vector[i]), std::nextafter(m, 1e9f) - m)
          << span << " at " << i;
    }
  }
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 2 * 1024 + 7; ++i) pcm.push_back(static_cast<uint8_t>(random()));
  // The counts cover nothing at all, a few samples, a short block with one left over and a full
  // block.
  for (uint32_t count : {0u, 1u, 3u, 4u, 9u, 1024u}) {
    SCOPED_TRACE(count);
    // 7 lies outside the range PCM converts to, so a write past the end can't pass for untouched
    // memory. Comparing whole vectors checks the tails too.
    std::vector<float> a(1030, 7.0f), b(1030, 7.0f), l1(520, 7.0f), r1(520, 7.0f), l2(520, 7.0f),
        r2(520, 7.0f);
    pcm_block_convert_scalar(count, pcm.data(), a.data());
    pcm_block_convert(count, pcm.data(), b.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[count], 7.0f) << "nothing written past count";
    // A frame takes two samples, so 9 samples give 4 frames and the last sample is left unread.
    const uint32_t frames = count / 2;
    pcm_block_deinterleave_scalar(frames, pcm.data(), l1.data(), r1.data());
    pcm_block_deinterleave(frames, pcm.data(), l2.data(), r2.data());
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
  }
}

TEST_F(Switches, PcmExtremesAndBigEndianOrder) {
  // Read high byte first, these are -32768, 32767, 1 and -1. As stereo they are the frames
  // (-32768, 32767) and (1, -1), hence the values expected in l[0] and r[1].
  const uint8_t pcm[] = {0x80, 0x00, 0x7F, 0xFF, 0x00, 0x01, 0xFF, 0xFF};
  for (uint8_t vector : {0, 1}) {
    pcm_convert_select_cd.value = vector;
    float out[4];
    pcm_convert_dispatch_c(4, pcm, out);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 32767.0f / 32768.0f);
    EXPECT_EQ(out[2], 1.0f / 32768.0f);
    EXPECT_EQ(out[3], -1.0f / 32768.0f);
    float l[2], r[2];
    pcm_convert_dispatch_d(2, pcm, l, r);
    EXPECT_EQ(l[0], -1.0f);
    EXPECT_EQ(r[1], -1.0f / 32768.0f);
  }
}

// A call for n samples also filters the one after them, the guard, so each buffer holds n + 1. The
// guard leaves the state alone: input[40] is the first block's guard and then the second block's
// first sample, filtered again from the same state. Had the state moved on, the split run would
// drift from the whole one.
TEST(Smoothing, SplitBlocksFilterAsOneCallAndTheGuardDoesNotAdvance) {
  const std::vector<float> input = Ramp(101);
  const float a = 0.3f, b = 0.4f;
  std::vector<float> whole(input.begin(), input.begin() + 101);
  SmoothState one{};
  sample_block_smooth(100, &one, whole.data(), a, b);
  std::vector<float> first(input.begin(), input.begin() + 41);
  std::vector<float> second(input.begin() + 40, input.begin() + 101);
  SmoothState split{};
  sample_block_smooth(40, &split, first.data(), a, b);
  sample_block_smooth(60, &split, second.data(), a, b);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(first[i], whole[i]);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(second[i], whole[40 + i]);
  EXPECT_EQ(split.previous_output, one.previous_output);
  SmoothState empty{1.0f, 2.0f, 3.0f};
  float guard[1] = {5.0f};
  sample_block_smooth(0, &empty, guard, a, b);
  EXPECT_EQ(empty.previous_input, 2.0f);
  EXPECT_EQ(empty.previous_output, 3.0f);
  // (2 + 5) * 0.3 + 3 * 0.4 = 3.3: even with a count of 0 the guard is filtered from the previous
  // input and output, which stay as they were.
  EXPECT_EQ(guard[0], std::fma(2.0f + 5.0f, a, 3.0f * b));
}

TEST(Smoothing, PairSwapSwapsTheOutputs) {
  std::vector<float> a = Ramp(33), b(33);
  // The second channel is scaled and shifted from the first, so a mix-up between the two can't go
  // unseen.
  for (size_t i = 0; i < b.size(); ++i) b[i] = -0.5f * a[i] + 0.1f;
  std::vector<float> a1 = a, b1 = b, a2 = a, b2 = b;
  SmoothPairState s1{}, s2{};
  sample_block_smooth_pair(32, &s1, a1.data(), b1.data(), 0.2f, 0.6f);
  sample_block_smooth_pair(32, &s2, b2.data(), a2.data(), 0.2f, 0.6f);
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(s1.guard_a, s2.guard_b);
}

}  // namespace
}  // namespace title
