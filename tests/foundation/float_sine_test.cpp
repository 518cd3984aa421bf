#include "foundation/float_sine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace title {
namespace {

// What the callers had before: the library's double sine, rounded to float.
float library_sine(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }

// Bit for bit, so a zero's sign and a NaN count.
void expect_same_bits(float got, float angle) {
  EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(library_sine(angle)))
      << "angle " << std::hexfloat << angle << ": " << got << " against " << library_sine(angle);
}

constexpr float kPiFloat = std::numbers::pi_v<float>;

TEST(FloatSine, EdgesAndAnglesTheSeriesCannotSettleMatchTheLibrary) {
  const struct {
    const char* what;
    float angle;
  } cases[] = {
      {"zero", 0.0f},
      {"negative zero", -0.0f},
      {"the least denormal", std::numeric_limits<float>::denorm_min()},
      {"the least normal", std::numeric_limits<float>::min()},
      {"a quarter turn's neighbour below", std::nextafter(kPiFloat / 2, 0.0f)},
      {"a quarter turn", kPiFloat / 2},
      {"a quarter turn's neighbour above", std::nextafter(kPiFloat / 2, 4.0f)},
      {"pi's neighbour below", std::nextafter(kPiFloat, 0.0f)},
      {"pi as a float (its sine is just below zero)", kPiFloat},
      // Angles whose series result lies too near a float's rounding edge: the library decides.
      {"unsettled 0x1.ad543cp-7", 0x1.ad543cp-7f},
      {"unsettled 0x1.0ca1d4p-5", 0x1.0ca1d4p-5f},
      // Outside the series' range: the library's own result.
      {"past pi", std::nextafter(kPiFloat, 4.0f)},
      {"negative", -1.0f},
      {"large", 1000.0f},
      {"infinity", std::numeric_limits<float>::infinity()},
      {"NaN", std::numeric_limits<float>::quiet_NaN()},
  };
  std::vector<float> angles;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_same_bits(sin_float_angle(c.angle), c.angle);
    angles.push_back(c.angle);
  }
  // The block with every case in it: the unsettled and out-of-range ones are done again alone.
  std::vector<float> sines(angles.size());
  sin_float_angles(angles.data(), sines.data(), static_cast<uint32_t>(angles.size()));
  for (size_t i = 0; i < angles.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    expect_same_bits(sines[i], angles[i]);
  }
}

TEST(FloatSine, ASweepOfEveryFloatAngleMatchesTheLibraryBitForBit) {
  // Every 61st float from 0 to pi (17 million angles, every binade and both halves of the
  // reflection), one by one and in blocks of 4096.
  const uint32_t last = std::bit_cast<uint32_t>(kPiFloat);
  constexpr uint32_t kStride = 61;
  std::vector<float> block;
  std::vector<float> sines(4096);
  uint32_t differing = 0;
  auto check_block = [&] {
    sin_float_angles(block.data(), sines.data(), static_cast<uint32_t>(block.size()));
    for (size_t i = 0; i < block.size(); ++i) {
      const uint32_t want = std::bit_cast<uint32_t>(library_sine(block[i]));
      if (std::bit_cast<uint32_t>(sines[i]) != want ||
          std::bit_cast<uint32_t>(sin_float_angle(block[i])) != want) {
        if (++differing <= 5) expect_same_bits(sines[i], block[i]);
      }
    }
    block.clear();
  };
  for (uint64_t bits = 0; bits <= last; bits += kStride) {
    block.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits)));
    if (block.size() == sines.size()) check_block();
  }
  block.push_back(kPiFloat);
  check_block();
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace title
