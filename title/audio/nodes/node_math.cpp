/*
 * Holds the shared scalar arithmetic; folding counts its periods through the saturating
 * conversion, and the power helper touches only a relaxed counter.
 */
#include "audio/nodes/node_math.h"

#include <cmath>

#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

std::atomic<uint32_t> g_node_pow_calls{0};

float node_pow(double base, double exponent) {
  g_node_pow_calls.fetch_add(1, std::memory_order_relaxed);
  return static_cast<float>(std::pow(base, exponent));
}

int32_t to_int32_sat(double x) {
  // Casting NaN or an out-of-range double to int32_t is undefined, so both limits are settled
  // before the cast.
  if (std::isnan(x) || x <= -2147483648.0) return INT32_MIN;
  if (x >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(x);
}

float fold_by_period(double x) {
  int64_t sign;
  if (x < kLowerBound) {
    sign = -1;
  } else if (x > 1.0f) {
    sign = 1;
  } else {
    return static_cast<float>(x);
  }
  // 64-bit, so the saturated count plus the sign never wraps.
  const int64_t k = (int64_t{to_int32_sat(x)} + sign) / 2;
  // For x = 5.3 the count is (5 + 1) / 2 = 3, so three periods come off.
  return static_cast<float>(std::fma(-static_cast<double>(k), static_cast<double>(kPeriod), x));
}

}  // namespace title
