/*
 * Deals with the readings that failed the inline range test: picks the value to draw with and logs
 * one warning per variable name, remembering reported names until the reset.
 */
#include "foundation/tunable_sane.h"

#include <cmath>

#include "foundation/diag.h"
#include "foundation/once_by_name.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

OnceByName<64> reported;

float limited(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

float tunable_sane_outside(const TunableFloat& var, float lo, float hi) {
  const float v = var.value;
  if (v >= lo && v <= hi) return v;  // NaN fails both
  // NaN would pass through limited unchanged, since both its comparisons fail, so the default
  // stands in. With limits 0..2 and default 0.7, 5 gives 2 and NaN gives 0.7.
  const float used = std::isnan(v) ? limited(var.default_value, lo, hi) : limited(v, lo, hi);
  const char* name = var.name != nullptr ? var.name : "(unnamed)";
  if (reported.first_time(name)) {
    TITLE_LOG_WARN(title_log_category(), "%s = %g is outside %g..%g; drawing with %g", name,
                   static_cast<double>(v), static_cast<double>(lo), static_cast<double>(hi),
                   static_cast<double>(used));
  }
  return used;
}

void tunable_sane_log_reset() { reported.reset(); }

}  // namespace title
