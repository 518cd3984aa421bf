#include "audio/kernel_ops/kernel_op_math.h"

#include <cmath>

#include "audio/kernel_ops/kernel_op_constants.h"

namespace title {

float kernel_pow_factor(float exponent) {
  return static_cast<float>(std::pow(kPowBase, static_cast<double>(exponent)));
}

float kernel_level_factor(float level) {
  const float scaled = (level * kLevelScaleA) * kLevelScaleB;
  return static_cast<float>(std::exp(static_cast<double>(scaled)));
}

uint32_t kernel_count_from(float product) {
  // A negative time is no time: wrapping it to just below 2^32 would ask for the longest one.
  if (!(product > 0.0f)) return 0;
  if (product >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(product);
}

}  // namespace title
