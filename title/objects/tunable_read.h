// Reading a ranged tunable as the actors use it: clamped to its range, so a value set out of range
// (or NaN) through the registry cannot stop a timer or blow up a speed. A value without a range
// is read as it is.
#pragma once

#include <cstdint>

#include "foundation/named_var.h"

namespace title {

inline float tunable_read(const TunableFloat& v) {
  if ((v.flags & kNamedVarHasRange) == 0) return v.value;
  if (!(v.value >= v.min)) return v.min;  // NaN reads as the minimum
  return v.value > v.max ? v.max : v.value;
}

inline int32_t tunable_read(const TunableInt& v) {
  if ((v.flags & kNamedVarHasRange) == 0) return v.value;
  if (v.value < v.min) return v.min;
  return v.value > v.max ? v.max : v.value;
}

}  // namespace title
