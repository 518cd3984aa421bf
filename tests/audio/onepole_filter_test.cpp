/*
 * Runs a one-pole filter in place on float buffers and compares it with a plain scalar loop
 * computing y = a * y1 + b * (x + x1). Each call takes two four-float histories, one of inputs and
 * one of outputs, which start at zero and carry the filter into the next call. The tests vary the
 * count, cut one signal into several calls, and measure the gain at zero frequency and at Nyquist.
 */
#include "audio/graph/onepole_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace title {
namespace {

std::vector<float> Input(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = std::sin(0.3f * i) + 0.2f * std::cos(1.7f * i);
  return v;
}

// The plain recursion, for reference.
std::vector<float> Recursion(std::vector<float> x, float a, float b) {
  float xp = 0.0f, yp = 0.0f;
  for (float& v : x) {
    const float y = a * yp + b * (v + xp);
    xp = v;
    v = y;
    yp = y;
  }
  return x;
}

constexpr float kA = 0.6f;
constexpr float kB = 0.2f;
const AudioVec4 kAv{kA, kA, kA, kA};
const AudioVec4 kBv{kB, 0.0f, 0.0f, 0.0f};

TEST(OnePoleFilter, MatchesTheRecursionAndWritesExactlyCount) {
  for (uint32_t count : {0u, 1u, 3u, 4u, 5u, 16u, 17u, 100u}) {
    SCOPED_TRACE(count);
    // Input depends on the index alone, so this buffer begins with the very samples of
    // Input(count); the 16 behind them show a write past count.
    std::vector<float> buffer = Input(count + 16);
    const std::vector<float> expected = Recursion(Input(count), kA, kB);
    AudioVec4 in{}, out{};
    audio_onepole_filter_inplace(buffer.data(), &in, &out, count, kBv, kAv);
    for (uint32_t i = 0; i < count; ++i) ASSERT_NEAR(buffer[i], expected[i], 1e-5f) << i;
    const std::vector<float> untouched = Input(count + 16);
    for (uint32_t i = count; i < count + 16; ++i) ASSERT_EQ(buffer[i], untouched[i]) << "past count";
    // The histories hold the last four samples, newest in w: after count 5, in.w is input 4 and
    // in.x input 1. Below four, count - 4 would wrap.
    if (count >= 4) {
      EXPECT_NEAR(out.w, expected[count - 1], 1e-5f);
      EXPECT_EQ(in.w, untouched[count - 1]);
      EXPECT_EQ(in.x, untouched[count - 4]);
    }
  }
}

TEST(OnePoleFilter, SplitCallsContinueAcrossTheHistories) {
  const std::vector<float> x = Input(80);
  std::vector<float> whole = x, split = x;
  AudioVec4 in1{}, out1{}, in2{}, out2{};
  audio_onepole_filter_inplace(whole.data(), &in1, &out1, 80, kBv, kAv);
  // 33 and 45 leave one sample over after groups of four, and 2 is less than a group, so older
  // history must survive beside new samples.
  audio_onepole_filter_inplace(split.data(), &in2, &out2, 33, kBv, kAv);
  audio_onepole_filter_inplace(split.data() + 33, &in2, &out2, 2, kBv, kAv);
  audio_onepole_filter_inplace(split.data() + 35, &in2, &out2, 45, kBv, kAv);
  for (int i = 0; i < 80; ++i) ASSERT_NEAR(split[i], whole[i], 1e-5f) << i;
  EXPECT_NEAR(out2.w, out1.w, 1e-5f);
}

TEST(OnePoleFilter, UnitGainAtZeroFrequencyAndAZeroAtNyquist) {
  // Steady gain is 2b / (1 - a) = 0.2 / 0.2 = 1. For the alternating input x + x1 is 0 after the
  // first sample, so the first output, 0.1, just decays by 0.8 a sample.
  const float a = 0.8f, b = (1.0f - a) / 2.0f;
  std::vector<float> constant(400, 0.7f), alternating(400);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? -1.0f : 1.0f;
  AudioVec4 in{}, out{}, in2{}, out2{};
  audio_onepole_filter_inplace(constant.data(), &in, &out, 400, {b, 0, 0, 0}, {a, a, a, a});
  audio_onepole_filter_inplace(alternating.data(), &in2, &out2, 400, {b, 0, 0, 0}, {a, a, a, a});
  EXPECT_NEAR(constant.back(), 0.7f, 1e-4f);
  EXPECT_NEAR(alternating.back(), 0.0f, 1e-4f);
  std::vector<float> plain = Input(20);
  const std::vector<float> x = plain;
  AudioVec4 in3{}, out3{};
  audio_onepole_filter_inplace(plain.data(), &in3, &out3, 20, {0.5f, 0, 0, 0}, {0, 0, 0, 0});
  for (int i = 1; i < 20; ++i) EXPECT_NEAR(plain[i], 0.5f * (x[i] + x[i - 1]), 1e-6f) << "a = 0";
}

}  // namespace
}  // namespace title
