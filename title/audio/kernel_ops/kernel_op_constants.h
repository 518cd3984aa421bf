// The values the kernel-backed ops share. The neutral and seed values are the sample sources'
// (one set for the whole graph: a level or pitch input means the same to a source and to a
// filter), the bounds are chosen here, and the times meet the compressor kernel's own minima.
// Frequencies count hertz, levels decibels, shapes and times what the kernels make of them
// (quality factor 2 ^ shape, seconds).
#pragma once

#include <cstdint>

#include "audio/kernels/kernel_constants.h"
#include "audio/sources/source_constants.h"  // kUnsetValue, kFloorValue, kUnitCeiling, kPowBase,
                                             // kLevelScaleA, kLevelScaleB

namespace title {

// Bounds of a derived frequency: the audible band, well below the 24 kHz Nyquist limit where
// the filters' coefficients turn unstable. kFreqFloor is also the factor of the logarithm in the
// saturators' output gain (20 x log10: decibels).
inline constexpr float kFreqFloor = 20.0f;
inline constexpr float kFreqCeiling = 20000.0f;
// Lower bound of a peaking or shelf gain and of a shelf slope (-60 dB): a shelf of gain or slope
// 0 divides by zero in its coefficients.
inline constexpr float kGainFloor = 0.001f;
// The compressor's shortest times: its kernel's own default attack and detector time.
inline constexpr float kMinAttackTime = kernels::C_attack;
inline constexpr float kMinReleaseTime = kernels::C_tau;

// Time inputs count seconds. The sample memory counts samples; the delay line counts whole
// 256-sample blocks, so its pair of factors turns seconds into blocks.
inline constexpr float sample_rate_factor = 48000.0f;
inline constexpr float delay_rate_a_1 = 48000.0f;
inline constexpr float delay_rate_b_1 = 1.0f / 256.0f;
inline constexpr float delay_rate_a_2 = 48000.0f;
inline constexpr float delay_rate_b_2 = 1.0f / 256.0f;
// The sample memory's capacity in 256-sample blocks.
inline constexpr uint32_t kSampleMemoryBlocks = 96;
// A delay line holds at least one block and at most 10 s (1,875 blocks): a larger maximum in a
// record would ask the instance for more kernel memory than any sound needs.
inline constexpr uint32_t kDelayMinBlocks = 1;
inline constexpr uint32_t kDelayMaxBlocks = 1875;
// Lower bound of the delay line's feedback: a loop gain below -1 grows without end.
inline constexpr float kFeedbackFloor = -1.0f;
// Upper bound of a saturator's drive (+60 dB): exp of a large level overflows to infinity,
// which the kernel would turn into non-finite samples.
inline constexpr float kDriveCeiling = 1000.0f;

static_assert(kFreqFloor > 0.0f && kFreqCeiling < 24000.0f && kFreqFloor < kFreqCeiling);
static_assert(kGainFloor > 0.0f);
static_assert(kMinAttackTime > 0.0f && kMinReleaseTime > 0.0f);
static_assert(kFeedbackFloor >= -kUnitCeiling);

}  // namespace title
