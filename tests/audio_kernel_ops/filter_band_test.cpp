// The filter-band ops: frequency = base x scale x 2 ^ exponent within [20, 20000] Hz; the shape,
// gain and limit bounded by the variant's rules (peaking, shelf, resonant low-pass); each
// parameter written only when one of its own inputs changed.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/audio_kernel_ops/kernel_op_fixture.h"

namespace prismora::test {
namespace {

namespace k = title::kernels;
// Lower bound for the gain of peaking and shelf bands and for the shape of shelves. The low-pass
// gain and the shape of the other variants may go down to 0.
constexpr float kGainFloor = title::kGainFloor;

// Inputs in record order.
struct BandInputs {
  // The order matters: the aggregate initialisers below and Feed both rely on it, and it differs
  // from the order of the op's cache.
  float freq, exponent, scale, shape, level, gain, limit;
};
// An in-range starting point: 1000 x 1 x 2 ^ 0 = 1000 Hz, and a level of 0 dB with gain 1 gives an
// output gain of 1.
constexpr BandInputs kBase{1000, 0, 1, 0.5f, 0, 1, 0.9f};

// Lets one set of cases run over all the band variants, by giving the differently named fields of
// the two kernel structs a common view.
class FilterBandTest : public KernelOpFixture {
 protected:
  struct Fields {
    float *frequency, *shape, *gain, *limit;
  };
  // The kernel type must be checked before the cast, since the low-pass and biquad structs have
  // different fields. The pointers lead into the current instance's kernel, so they must be
  // fetched again after each build.
  Fields Params() const {
    if (op()->shape().kernel_type == k::kKernelResonantLowPass) {
      auto* lp = kernel<k::ResonantLowPassKernel>();
      return {&lp->target_cutoff, &lp->resonance, &lp->gain, &lp->spare_unset};
    }
    auto* b = kernel<k::BiquadKernel>();
    return {&b->frequency, &b->q, &b->gain, &b->clamp};
  }
  void Mark() {
    const Fields f = Params();
    *f.frequency = *f.shape = *f.gain = *f.limit = kMark;
  }
  void Feed(const BandInputs& in) {
    Set({in.freq, in.exponent, in.scale, in.shape, in.level, in.gain, in.limit});
  }
};

TEST_F(FilterBandTest, EachVariantBoundsItsParameters) {
  struct Case {
    const char* what;
    BandInputs in;
    // The expected shape and gain each have two columns because the variants differ: shelves raise
    // a small shape to kGainFloor, and the low-pass alone accepts a gain below it.
    float frequency, limit;
    float shape_peak_lowpass, shape_shelf;
    float gain_peak_shelf, gain_lowpass;
  };
  // Level is in decibels and multiplies the gain: -20 dB is 0.1, times 2 gives 0.2. The limit is
  // bounded only from above, so 3 becomes 1 but -0.5 stays.
  const Case cases[] = {
      {"in range", kBase, 1000, 0.9f, 0.5f, 0.5f, 1, 1},
      {"1000 x 2 x 2 ^ 1", {1000, 1, 2, 0.5f, 0, 1, 0.9f}, 4000, 0.9f, 0.5f, 0.5f, 1, 1},
      {"frequency below the floor", {1, 0, 1, 0.5f, 0, 1, 0.9f}, 20, 0.9f, 0.5f, 0.5f, 1, 1},
      {"frequency above the ceiling", {1e5f, 0, 1, 0.5f, 0, 1, 0.9f}, 20000, 0.9f, 0.5f, 0.5f, 1, 1},
      {"NaN frequency", {kNaN, 0, 1, 0.5f, 0, 1, 0.9f}, 20, 0.9f, 0.5f, 0.5f, 1, 1},
      {"shape above 1", {1000, 0, 1, 2, 0, 1, 0.9f}, 1000, 0.9f, 1, 1, 1, 1},
      {"negative shape", {1000, 0, 1, -0.5f, 0, 1, 0.9f}, 1000, 0.9f, 0, kGainFloor, 1, 1},
      {"shape below the gain floor", {1000, 0, 1, 0.0001f, 0, 1, 0.9f}, 1000, 0.9f, 0.0001f,
       kGainFloor, 1, 1},
      {"NaN shape", {1000, 0, 1, kNaN, 0, 1, 0.9f}, 1000, 0.9f, 0, kGainFloor, 1, 1},
      {"gain below the floor", {1000, 0, 1, 0.5f, 0, 0.0001f, 0.9f}, 1000, 0.9f, 0.5f, 0.5f,
       kGainFloor, 0.0001f},
      {"negative gain", {1000, 0, 1, 0.5f, 0, -1, 0.9f}, 1000, 0.9f, 0.5f, 0.5f, kGainFloor, 0},
      {"NaN gain", {1000, 0, 1, 0.5f, 0, kNaN, 0.9f}, 1000, 0.9f, 0.5f, 0.5f, kGainFloor, 0},
      {"-20 dB at twice the scale", {1000, 0, 1, 0.5f, -20, 2, 0.9f}, 1000, 0.9f, 0.5f, 0.5f,
       0.2f, 0.2f},
      {"a negative limit passes", {1000, 0, 1, 0.5f, 0, 1, -0.5f}, 1000, -0.5f, 0.5f, 0.5f, 1, 1},
      {"limit above 1", {1000, 0, 1, 0.5f, 0, 1, 3}, 1000, 1, 0.5f, 0.5f, 1, 1},
  };
  for (uint32_t opcode : {title::kOpcodePeakingBand1, title::kOpcodePeakingBand5,
                          title::kOpcodeLowShelf1, title::kOpcodeHighShelf5,
                          title::kOpcodeLowPass1, title::kOpcodeLowPass2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "opcode " << opcode << ": " << c.what);
      ASSERT_TRUE(BuildDriven(opcode, 7));
      Feed(c.in);
      Frame();
      const Fields f = Params();
      const int32_t type = op()->shape().kernel_type;
      const bool shelf = type == k::kKernelLowShelf || type == k::kKernelHighShelf;
      const bool lowpass = type == k::kKernelResonantLowPass;
      EXPECT_FLOAT_EQ(*f.frequency, c.frequency);
      EXPECT_FLOAT_EQ(*f.limit, c.limit);
      EXPECT_FLOAT_EQ(*f.shape, shelf ? c.shape_shelf : c.shape_peak_lowpass);
      // The gain passes through a decibel conversion, so it is compared with a small tolerance,
      // not exactly.
      EXPECT_NEAR(*f.gain, lowpass ? c.gain_lowpass : c.gain_peak_shelf, 1e-6f);
    }
  }
}

TEST_F(FilterBandTest, ParametersAreWrittenOnlyWhenTheirOwnInputsChange) {
  ASSERT_TRUE(BuildDriven(title::kOpcodePeakingBand2, 7));
  Feed(kBase);
  Frame();
  // Marks the kernel only. The cache still holds kBase, so an unchanged frame must leave all the
  // marks in place.
  Mark();
  Frame();
  Fields f = Params();
  EXPECT_EQ(*f.frequency, kMark) << "nothing changed, nothing written";
  EXPECT_EQ(*f.gain, kMark);

  BandInputs in = kBase;
  // The frequency has three inputs, and a change in any one recomputes it from all three: 1000 x 1
  // x 2 ^ 1 = 2000. Shape, gain and limit have none of their inputs changed and keep their marks.
  in.exponent = 1;  // only the frequency exponent
  Feed(in);
  Frame();
  EXPECT_EQ(*f.frequency, 2000.0f);
  EXPECT_EQ(*f.shape, kMark);
  EXPECT_EQ(*f.gain, kMark);
  EXPECT_EQ(*f.limit, kMark);

  Mark();
  // The comparison is with the inputs of the previous update, not with the seed or the first
  // values, so returning to exponent 0 writes 1000 again.
  Feed(kBase);  // back to the earlier value: a change again
  Frame();
  EXPECT_EQ(*f.frequency, 1000.0f);
  EXPECT_EQ(*f.shape, kMark);
}

// The op sets only the target; moving the current cutoff towards it is left to the kernel. Writing
// both would make the frequency jump.
TEST_F(FilterBandTest, TheLowPassGlidesItsCurrentFrequencyItself) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeLowPass1, 7));
  auto* lp = kernel<k::ResonantLowPassKernel>();
  lp->cutoff = kMark;
  Feed(kBase);
  Frame();
  EXPECT_EQ(lp->target_cutoff, 1000.0f);
  EXPECT_EQ(lp->cutoff, kMark);
}

TEST_F(FilterBandTest, TheCacheHoldsTheInputsInItsOwnOrder) {
  ASSERT_TRUE(BuildDriven(title::kOpcodeLowShelf1, 7));
  Set({10, 11, 12, 13, 14, 15, 16});
  Frame();
  // Shape comes second in the cache, ahead of exponent and scale: record values 10, 11, 12, 13 are
  // stored as 10, 13, 11, 12, and the last three keep their places.
  const float want[7] = {10, 13, 11, 12, 14, 15, 16};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(cache()[i], want[i]) << i;
}

}  // namespace
}  // namespace prismora::test
