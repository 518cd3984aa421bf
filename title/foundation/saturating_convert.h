// Float to integer conversion as the console's truncating conversion behaves, where a plain C++
// cast would be undefined: toward zero, values at or above 2^31 give INT32_MAX, values below
// -2^31 and NaN give INT32_MIN.
#pragma once

#include <cstdint>

namespace title {

inline int32_t float_to_int32_saturating(float v) {
  if (v >= 2147483648.0f) return INT32_MAX;
  if (!(v >= -2147483648.0f)) return INT32_MIN;  // NaN too
  return static_cast<int32_t>(v);
}

}  // namespace title
