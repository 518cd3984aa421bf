// The sine of float angles in [0, pi], rounded to float: the same floats as
// static_cast<float>(std::sin(static_cast<double>(angle))), at a fraction of the cost on a
// per-vertex path (no library call, and a block of angles goes through vector registers).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace title {

namespace float_sine_detail {

// pi rounded to float (a hair above pi): the last angle the series serves.
inline constexpr double kPiFloat = std::numbers::pi_v<float>;

// The sine of a double angle in [0, kPiFloat] with an error far below 2^-45 of the result.
inline double sine_series(double a) {
  constexpr double kPiHigh = std::numbers::pi;      // pi rounded to double
  constexpr double kPiLow = 1.2246467991473532e-16;  // pi - kPiHigh
  // sin(a) = sin(pi - a), and pi - a is the smaller past pi / 2. kPiHigh - a is exact for a in
  // [pi / 4, pi] (the operands lie within a factor of two), so the reflected angle keeps its
  // digits even next to pi. A select, not a branch, so a block's loop stays in vector registers.
  const double reflected = (kPiHigh - a) + kPiLow;
  const double t = reflected < a ? reflected : a;
  // The Taylor series to t^19 / 19!: on |t| <= pi / 2 the first term left out is below 2^-51
  // (of a result at least 2t / pi), so the error is that and the sum's rounding, a few units of
  // 2^-53. The terms are paired (Estrin's scheme): short chains, not one long one.
  constexpr double c3 = -1.0 / 6.0;
  constexpr double c5 = 1.0 / 120.0;
  constexpr double c7 = -1.0 / 5040.0;
  constexpr double c9 = 1.0 / 362880.0;
  constexpr double c11 = -1.0 / 39916800.0;
  constexpr double c13 = 1.0 / 6227020800.0;
  constexpr double c15 = -1.0 / 1307674368000.0;
  constexpr double c17 = 1.0 / 355687428096000.0;
  constexpr double c19 = -1.0 / 121645100408832000.0;
  const double u = t * t;
  const double u2 = u * u;
  const double u4 = u2 * u2;
  const double low_terms = (c3 + c5 * u) + u2 * (c7 + c9 * u);
  const double high_terms = ((c11 + c13 * u) + u2 * (c15 + c17 * u)) + u4 * c19;
  // A product, not t + t * (...): a negative zero keeps its sign.
  return t * (1.0 + u * (low_terms + u4 * high_terms));
}

// The band around the series' result that holds the library's result too (its error is under a
// unit of 2^-53): when both ends round to one float, that float is the library's.
inline double sine_band(double r) { return __builtin_fabs(r) * 0x1p-45; }

}  // namespace float_sine_detail

// static_cast<float>(std::sin(double(angle))) for any float angle. In [0, pi] the series serves
// it unless its band straddles a float's rounding edge (83 of the 1.08e9 float angles); those and
// angles outside the range are the library's.
inline float sin_float_angle(float angle) {
  using namespace float_sine_detail;
  const double a = angle;
  if (!(a >= 0.0 && a <= kPiFloat)) return static_cast<float>(std::sin(a));
  const double r = sine_series(a);
  const float low = static_cast<float>(r - sine_band(r));
  if (low == static_cast<float>(r + sine_band(r))) return low;
  return static_cast<float>(std::sin(a));
}

// sines[i] = sin_float_angle(angles[i]) for i < count; the arrays do not overlap.
inline void sin_float_angles(const float* angles, float* sines, uint32_t count) {
  using namespace float_sine_detail;
  // One pass without branches over the block; a block with an angle it cannot settle (a few in
  // a thousand blocks of the background's 6,000) is done again one angle at a time.
  uint32_t unsettled = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const double a = angles[i];
    const double r = sine_series(a);
    const float low = static_cast<float>(r - sine_band(r));
    const float high = static_cast<float>(r + sine_band(r));
    sines[i] = low;
    unsettled += static_cast<uint32_t>(low != high) | static_cast<uint32_t>(a < 0.0) |
                 static_cast<uint32_t>(a > kPiFloat);
  }
  if (unsettled == 0) return;
  for (uint32_t i = 0; i < count; ++i) sines[i] = sin_float_angle(angles[i]);
}

}  // namespace title
