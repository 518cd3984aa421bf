// A float tunable read where a bad value would draw a black or exploding frame (a colour weight,
// a size, a feedback gain): the registry keeps ranges as metadata only, so `--set_var` and the
// settings overlay can store anything. The draw takes the nearest sane value instead, and the
// first time a variable is out of its range (or not finite) one warning names it and the value
// used. Main thread only.
#pragma once

#include <cmath>

#include "foundation/named_var.h"

namespace title {

// The value within [lo, hi]: below lo (or minus infinity) gives lo, above hi (or infinity) gives
// hi, NaN gives the variable's default, itself limited to the range. The usual case, a value
// within range, is inline: the glow lines read one per line drawn.
float tunable_sane_outside(const TunableFloat& var, float lo, float hi);
inline float tunable_sane(const TunableFloat& var, float lo, float hi) {
  const float v = var.value;
  if (v >= lo && v <= hi) return v;  // NaN fails both
  return tunable_sane_outside(var, lo, hi);
}
// The same within the range the variable was registered with (as it is when it has none).
inline float tunable_sane(const TunableFloat& var) {
  if ((var.flags & kNamedVarHasRange) == 0) {
    if (std::isfinite(var.value)) return var.value;
    return tunable_sane_outside(var, var.default_value, var.default_value);
  }
  return tunable_sane(var, var.min, var.max);
}

// Forgets which variables were reported, so tests can see the warning again.
void tunable_sane_log_reset();

}  // namespace title
