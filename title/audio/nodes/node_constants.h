// The constants of the node ops, one name per role. The shared ones are pinned by their uses: the
// wrap lands in [kLowerBound, 1] only with kPeriod 2 from -1, angles are in half turns (so
// kAngleFactor and kHalfTurn are pi and kAngleScale 1/pi maps an arc tangent onto the pan ring),
// and a negative kRandomIntScale keeps integer draws at or above the low bound.
#pragma once

#include <cstdint>
#include <numbers>

#include "audio/kernels/kernel_constants.h"

namespace title::nodes {

// The image constants every family shares are the kernels' (one name, one value).
using kernels::kAngleFactor;
using kernels::kHalfTurn;
using kernels::kLowerBound;
using kernels::kPeriod;
using kernels::kStartAngle;
using kernels::kUnset;

inline constexpr float kAngleScale = static_cast<float>(1.0 / std::numbers::pi);
// The script's equality tolerance, the shortest slew time and the integer draw's bound offset.
inline constexpr float kEpsilon = 1e-5f;
inline constexpr float kRandomScale = 1.0f / 4294967296.0f;
inline constexpr float kRandomIntScale = -1.0f / 4294967296.0f;
// The smallest ring step of a random step draw is -truncate(-kStepBias) + 1 = one place.
inline constexpr float kStepBias = 0.0f;
// An exponent of 0 would flatten the folded ramp to its low value: it means a straight line.
inline constexpr float kExponentSubstitute = 1.0f;

// Squared lengths outside (kLengthMin, kLengthMax) count as no direction.
inline constexpr float kLengthMin = 1e-12f;
inline constexpr float kLengthMax = 1e24f;
// A vector input that moves by no more than this in every element counts as unchanged.
inline constexpr float kChangeTolerance = 1e-4f;
inline constexpr float kReferenceAxis[4] = {0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr float kUpAxis[4] = {0.0f, 1.0f, 0.0f, 0.0f};

// The projected ratio's own ranges (the shared names would clamp both outputs to a point): the
// ratio lies in [0.5, 2], an octave either way, and its log is scaled to octaves, so +-1.
inline constexpr float kLogScale = 1.4426950408889634f;  // 1 / ln 2
inline constexpr float kLogRatioLow = -1.0f;
inline constexpr float kLogRatioHigh = 1.0f;
inline constexpr float kRatioLow = 0.5f;
inline constexpr float kRatioHigh = 2.0f;

// One engine tick is 256 frames at 48 kHz; these turn the divider word into a control period.
inline constexpr float kSecondsPerTick = 256.0f / 48000.0f;
inline constexpr float kSpringTimeUnit = kSecondsPerTick;  // T in seconds
inline constexpr float kSpringRateUnit = 1.0f;             // stiffness in 1/s
// k above 2 diverges; at 1 an undamped spring stays bounded and a damped one settles.
inline constexpr float kRateCeiling = 1.0f;
inline constexpr float kLowpassTimeUnit = 1.0f / 48000.0f;  // seconds per frame
inline constexpr float kLowpassFreqUnit = 256.0f;           // frames per tick
inline constexpr float kSlewPeriodScale = kSecondsPerTick;  // times in seconds
inline constexpr float kSlewStepScale = 1.0f;
inline constexpr float kAccumulateScaleA = 256.0f;              // frames per tick
inline constexpr float kAccumulateScaleB = 1.0f / 48000.0f;     // seconds per frame
// The slope reads as the change over one control period times the divider word.
inline constexpr float kSlopeScaleA = 1.0f;
inline constexpr float kSlopeScaleB = 1.0f;

// The script runs at most this many steps per control frame, so a program that never stops
// cannot hold the audio thread.
inline constexpr uint32_t kScriptStepCap = 1024;
inline constexpr uint32_t kScriptStackUsed = 16;
inline constexpr uint32_t kScriptStackSize = 64;
inline constexpr uint32_t kChoiceMinEntries = 2;
inline constexpr uint32_t kChoiceMaxEntries = 24;

// A stamp no tick counter takes before the first read.
inline constexpr uint32_t kStampNever = 0xFFFFFFFFu;

}  // namespace title::nodes
