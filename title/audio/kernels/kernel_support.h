// What the kernels share besides their header: the counted trigonometry (a test can see that an
// unchanged filter computes nothing), the refined square root, and the fault counters with their
// one log line per kind.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "audio/kernels/kernel_constants.h"

namespace title::kernels {

// Faults the kernels survive instead of passing on.
enum class KernelFault : uint8_t {
  kRejectedCoefficients,  // a parameter set gave non-finite coefficients; the previous stay
  kHistoryReset,          // a non-finite value was left in a filter's history; zeroed
  kChannelsClamped,       // a kernel was built for more channels than its histories hold
  kUnknownType,           // a code without a kernel was asked to be built
  kRingOutside,           // a delay ring lies outside the context's kernel memory
  kCount,
};

// How often each fault happened since the last reset (any thread).
uint64_t kernel_fault_count(KernelFault fault);
// Counts the fault; the first of each kind also writes one log line (later ones only count).
void kernel_fault(KernelFault fault, const char* detail);
// Clears the counters and re-arms the log lines (tests).
void kernel_faults_reset();

// Trigonometric and power calls made by coefficient work (a test hook: no call, no work).
extern std::atomic<uint64_t> g_kernel_math_calls;

// The C runtime's double-precision routines on a single-precision argument, rounded to float.
inline float kernel_sin(float x) {
  g_kernel_math_calls.fetch_add(1, std::memory_order_relaxed);
  return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float kernel_cos(float x) {
  g_kernel_math_calls.fetch_add(1, std::memory_order_relaxed);
  return static_cast<float>(std::cos(static_cast<double>(x)));
}
inline float kernel_atan(float x) {
  g_kernel_math_calls.fetch_add(1, std::memory_order_relaxed);
  return static_cast<float>(std::atan(static_cast<double>(x)));
}
inline float kernel_pow(float base, float exponent) {
  g_kernel_math_calls.fetch_add(1, std::memory_order_relaxed);
  return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// sqrt(p) for p > 0 as p times its reciprocal square root refined by two Newton steps
// (y <- 0.5 y (1 - p y y) + y); 0 for every other p, NaN included.
inline float kernel_sqrt_refined(float p) {
  if (!(p > 0.0f)) return 0.0f;
  float y = 1.0f / std::sqrt(p);
  for (int step = 0; step < 2; ++step) y = 0.5f * y * (1.0f - p * y * y) + y;
  return p * y;
}

// The header's channel count limited to what the per-channel histories hold.
inline uint32_t kernel_channels(uint16_t channels) {
  return channels < kMaxKernelChannels ? channels : kMaxKernelChannels;
}

inline bool all_finite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Zeroes non-finite entries of a history (count values), counting the fault once per call.
void kernel_history_guard(float* values, uint32_t count);

}  // namespace title::kernels
