// The saturators: drive from a level in decibels, a knee within [0, 1], and an output gain of
// factor x 20 log10(argument), or the plain factor for an argument of 0; the shelf saturators
// add two shelves that share frequency and slope and take a floored gain each.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "tests/audio_kernel_ops/kernel_op_fixture.h"

namespace prismora::test {
namespace {

namespace k = title::kernels;

class SaturatorTest : public KernelOpFixture {};

TEST_F(SaturatorTest, TargetsFollowTheirInputs) {
  struct Case {
    const char* what;
    float drive, knee, argument, factor;  // inputs 0, 1, 2, 3
    float want_drive, want_knee, want_gain;
  };
  const Case cases[] = {
      {"neutral", 0, 0.5f, 0, 0.8f, 1, 0.5f, 0.8f},
      {"+20 dB of drive; 20 log10(10) x 0.5", 20, 0.5f, 10, 0.5f, 10, 0.5f, 10},
      {"knee below 0 and an argument of 1", 0, -1, 1, 0.5f, 1, 0, 0},
      {"knee above 1", 0, 2, 0, 1, 1, 1, 1},
      {"NaN drive and knee", kNaN, kNaN, 0, 1, 0, 0, 1},
      {"a drive past the float range stays finite", 1000, 0.5f, 0, 1, title::kDriveCeiling,
       0.5f, 1},
      {"an argument without a logarithm takes the plain factor", 0, 0.5f, -1, 0.7f, 1, 0.5f,
       0.7f},
      {"a NaN argument too", 0, 0.5f, kNaN, 0.7f, 1, 0.5f, 0.7f},
  };
  for (uint32_t opcode : {title::kOpcodeSaturator1, title::kOpcodeSaturator5}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "opcode " << opcode << ": " << c.what);
      ASSERT_TRUE(BuildDriven(opcode, 4));
      Set({c.drive, c.knee, c.argument, c.factor});
      Frame();
      const auto* clip = kernel<k::SoftClipperKernel>();
      EXPECT_NEAR(clip->drive_target, c.want_drive, 1e-4f);
      EXPECT_FLOAT_EQ(clip->knee_target, c.want_knee);
      EXPECT_NEAR(clip->output_gain_target, c.want_gain, 1e-4f);
    }
  }
}

TEST_F(SaturatorTest, OnlyChangedInputsRewriteTheirTargets) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeSaturator2, 4));
  auto* clip = kernel<k::SoftClipperKernel>();
  Set({6, 0.5f, 0, 0.8f});
  Frame();
  clip->drive_target = clip->knee_target = clip->output_gain_target = kMark;
  Frame();
  EXPECT_EQ(clip->drive_target, kMark);
  EXPECT_EQ(clip->knee_target, kMark);
  EXPECT_EQ(clip->output_gain_target, kMark);
  Set({6, 0.5f, 0, 0.4f});  // only the factor, with the argument still 0
  Frame();
  EXPECT_EQ(clip->output_gain_target, 0.4f);
  EXPECT_EQ(clip->drive_target, kMark);
}

TEST_F(SaturatorTest, InputsEqualToTheSeedKeepTheConstructorsTargets) {
  ASSERT_TRUE(Build({{title::kOpcodeSaturator1,
                      Inputs({K(title::kUnsetValue), K(title::kUnsetValue),
                              K(title::kUnsetValue), K(title::kUnsetValue)})}}));
  Frame();
  const auto* clip = kernel<k::SoftClipperKernel>();
  EXPECT_EQ(clip->drive_target, 1.0f);
  EXPECT_EQ(clip->knee_target, 1.0f);
  EXPECT_EQ(clip->output_gain_target, 1.0f);
}

class ShelfSaturatorTest : public KernelOpFixture {
 protected:
  // Inputs: level1, gain1, freq, slope, level2, gain2, drive, knee, argument, factor.
  static constexpr float kBase[10] = {0, 1, 1000, 0.5f, 0, 1, 0, 0.5f, 0, 1};
  struct Stages {
    k::BiquadKernel* first;
    k::SoftClipperKernel* clip;
    k::BiquadKernel* second;
  };
  Stages stages() const {
    auto* s = static_cast<title::ShelfSaturatorOp*>(op());
    return {kernel<k::BiquadKernel>(), s->kernel_at<k::SoftClipperKernel>(instance_, s->shaper_offset()),
            s->kernel_at<k::BiquadKernel>(instance_, s->second_shelf_offset())};
  }
  void MarkAll() {
    const Stages p = stages();
    for (k::BiquadKernel* b : {p.first, p.second}) b->frequency = b->q = b->gain = b->clamp = kMark;
    p.clip->drive_target = p.clip->knee_target = p.clip->output_gain_target = kMark;
  }
  // The names of the parameters no longer at the mark.
  std::set<std::string> Written() const {
    const Stages p = stages();
    std::set<std::string> out;
    auto check = [&](const char* name, float v) {
      if (v != kMark) out.insert(name);
    };
    check("gain1", p.first->gain);
    check("freq1", p.first->frequency);
    check("slope1", p.first->q);
    check("limit1", p.first->clamp);
    check("gain2", p.second->gain);
    check("freq2", p.second->frequency);
    check("slope2", p.second->q);
    check("limit2", p.second->clamp);
    check("drive", p.clip->drive_target);
    check("knee", p.clip->knee_target);
    check("out", p.clip->output_gain_target);
    return out;
  }
  void Feed(const float* in) {
    for (int i = 0; i < 10; ++i) driver()->values[i] = in[i];
  }
};

TEST_F(ShelfSaturatorTest, EachInputWritesExactlyItsParameters) {
  struct Case {
    int input;
    float value;
    std::set<std::string> written;
  };
  const Case cases[] = {
      {0, 6, {"gain1"}},          {1, 0.5f, {"gain1"}},
      {2, 2000, {"freq1", "freq2"}}, {3, 0.25f, {"slope1", "slope2"}},
      {4, 6, {"gain2"}},          {5, 0.5f, {"gain2"}},
      {6, 6, {"drive"}},          {7, 0.25f, {"knee"}},
      {8, 10, {"out"}},           {9, 0.5f, {"out"}},
  };
  for (uint32_t opcode : {title::kOpcodeShelfSaturator1, title::kOpcodeShelfSaturator2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "opcode " << opcode << ", input " << c.input);
      ASSERT_TRUE(BuildDriven(opcode, 10));
      Feed(kBase);
      Frame();
      MarkAll();
      driver()->values[c.input] = c.value;
      Frame();
      EXPECT_EQ(Written(), c.written);
    }
  }
}

TEST_F(ShelfSaturatorTest, ShelfParametersAreBounded) {
  struct Case {
    const char* what;
    int input;
    float value;
    float freq, slope, gain1;
  };
  const Case cases[] = {
      {"frequency below the floor", 2, 5, 20, 0.5f, 1},
      {"frequency above the ceiling", 2, 1e5f, 20000, 0.5f, 1},
      {"slope below the gain floor", 3, 0.0001f, 1000, title::kGainFloor, 1},
      {"slope above 1", 3, 3, 1000, 1, 1},
      {"a negative gain counts as 0, then the gain floor", 1, -1, 1000, 0.5f, title::kGainFloor},
      {"a NaN gain gives the gain floor", 1, kNaN, 1000, 0.5f, title::kGainFloor},
      {"+20 dB times 0.5", 0, 20, 1000, 0.5f, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(BuildDriven(title::kOpcodeShelfSaturator1, 10));
    Feed(kBase);
    if (c.input == 0) driver()->values[1] = 0.5f;
    driver()->values[c.input] = c.value;
    Frame();
    const Stages p = stages();
    EXPECT_EQ(p.first->frequency, c.freq);
    EXPECT_EQ(p.second->frequency, c.freq);
    EXPECT_EQ(p.first->q, c.slope);
    EXPECT_EQ(p.second->q, c.slope);
    EXPECT_NEAR(p.first->gain, c.gain1, 1e-5f);
    EXPECT_EQ(p.first->clamp, p.second->clamp) << "the limit keeps the constructor's value";
  }
}

TEST_F(ShelfSaturatorTest, AMoveBetweenTwoGainsBelowZeroIsNoChange) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeShelfSaturator1, 10));
  Feed(kBase);
  driver()->values[1] = -1;
  Frame();
  EXPECT_EQ(stages().first->gain, title::kGainFloor);
  EXPECT_EQ(cache()[0], 0.0f) << "the floored gain is what the cache holds";
  MarkAll();
  driver()->values[1] = -2;
  Frame();
  EXPECT_EQ(stages().first->gain, kMark);
}

}  // namespace
}  // namespace prismora::test
