// Scalar helpers the node ops share: the saturating float-to-int conversion and the wrap of a
// value into [kLowerBound, 1] by whole periods.
#pragma once

#include <atomic>
#include <cstdint>

namespace title {

// Truncation toward zero, saturating: NaN and values at or below -2^31 give -2^31, values at or
// above 2^31 - 1 give 2^31 - 1.
int32_t to_int32_sat(double x);
// x unchanged inside [kLowerBound, 1]; outside, x - k kPeriod with
// k = (truncate(x) +- 1) / 2 (truncating), which lands in that range. A saturated truncation
// (|x| of 2^31 or more, NaN) leaves the value as the wrap of the saturated count gives it.
float fold_by_period(double x);

// pow of the C runtime in double precision, rounded to single; every call is counted, so a test
// can tell that a straight line takes none.
float node_pow(double base, double exponent);
extern std::atomic<uint32_t> g_node_pow_calls;

}  // namespace title
