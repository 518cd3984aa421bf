// The values the sample sources share: neutral inputs, the cache seed and the units of pitch
// and level. Pitch counts octaves (kPowBase 2) and level decibels (A x B = ln 10 / 20), so
// sound designers write inputs in the units they already think in.
#pragma once

#include <cstdint>

#include "audio/graph/opcodes.h"

namespace title {

// Seeds the input caches: no input ever holds it, so the first update always applies.
inline constexpr float kUnsetValue = -1.0e30f;
// The neutral pitch and level (pow(base, 0) = exp(0) = 1), and the value of a bad port.
inline constexpr float kFloorValue = 0.0f;
// The rate that needs no resampling; the unit gain.
inline constexpr float kUnitCeiling = 1.0f;
inline constexpr double kPowBase = 2.0;
inline constexpr float kLevelScaleA = 2.302585093f;  // ln 10
inline constexpr float kLevelScaleB = 0.05f;         // 1 / 20

// The only sample rate that plays without resampling.
inline constexpr uint32_t kSourceNativeRate = 48000;

// Event ports of every source.
inline constexpr uint32_t kSourcePortPlay = 0;
inline constexpr uint32_t kSourcePortStop = 1;
inline constexpr uint32_t kSourcePortCount = 2;

// The flag of an op that takes triggers.
inline constexpr uint32_t kTakesTriggers = 0x80;
// Destinations and output channels a source feeds at most (a state's kernel slots).
inline constexpr uint32_t kMaxSourceDestinations = 8;

}  // namespace title
