// The constants of the multi-channel ops, one name each. Angles count half turns: the ring runs
// from kLowerBound (-1, straight behind on the left) through 0 (front) to +1 (behind on
// the right), so kPeriod is 2 and kAngleFactor turns an angle into radians.
#pragma once

#include <cstdint>
#include <numbers>

namespace title::channels {

inline constexpr float kPeriod = 2.0f;
inline constexpr float kLowerBound = -1.0f;
// Rows 0 and 2 of the four-row pan, and row 0 of the two-row pan, start cached here: outside
// the wrapped range, so the first tick always places them.
inline constexpr float kStartAngle = -2.0f;
inline constexpr float kAngleFactor = std::numbers::pi_v<float>;
// With the rear folded, angles below this (behind on the left) mirror to the front about it.
inline constexpr float kRingFoldLow = -0.5f;
inline constexpr float kFoldLow = -0.5f;
// The stereo pan and the crossfade start at their centre, which their first cached position
// (0) also gives: an unchanged first tick keeps the equal-power centre.
inline constexpr float kPanInitGain = std::numbers::sqrt2_v<float> / 2.0f;
inline constexpr float kXfadeInitGain = std::numbers::sqrt2_v<float> / 2.0f;

// The family code every multi-channel class answers.
inline constexpr uint32_t kMultiChannelFamily = 3;

}  // namespace title::channels
