// The arithmetic every kernel-backed op shares: the change test, the clamps (x - bound >= 0
// keeps x, so -0 counts as 0 and a NaN takes the bound), the single-precision results of the
// double-precision library functions and the time-to-count conversion.
#pragma once

#include <cstdint>

namespace title {

// An input has changed unless it compares equal to its cache word (a NaN always has).
inline bool kernel_input_changed(float value, float cache) { return !(value == cache); }
// x when x - bound >= 0, else bound.
inline float clamp_below(float x, float bound) { return x - bound >= 0.0f ? x : bound; }
// x when bound - x >= 0, else bound.
inline float clamp_above(float x, float bound) { return bound - x >= 0.0f ? x : bound; }
// x when x >= 0 (-0 included), else the floor (also for NaN).
inline float non_negative_or(float x, float floor) { return x >= 0.0f ? x : floor; }

// pow(kPowBase, exponent) and exp((level x A) x B), each rounded to single precision.
float kernel_pow_factor(float exponent);
float kernel_level_factor(float level);

// A count from a single-precision product: truncated toward zero; negative products and NaN
// give 0, products past the 32-bit range 0xFFFFFFFF.
uint32_t kernel_count_from(float product);

}  // namespace title
