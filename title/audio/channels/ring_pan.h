// The speaker-ring arithmetic the surround pans share: the square root of a gain share, the
// angle wrap, the cached-input test and the equal-power pair between the two speakers that
// enclose an angle.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/channels/speaker_layout.h"

namespace title::channels {

// Speaker slot that feeds column c of a five-column matrix: L, R, C, Ls, Rs.
inline constexpr uint32_t kColumnSlot[5] = {1, 3, 2, 0, 4};

// The square root for x > 0, 0 for x <= 0; NaN stays NaN.
float gain_sqrt(float x);

// Brings an angle outside [kLowerBound, 1] back by whole periods, in one step; NaN and
// angles inside stay as they are.
float wrap_position(float angle);

// The cached-input test: a new value differs from its cached copy when they are unequal or
// either is NaN.
inline bool input_differs(float cached, float value) { return !(cached == value); }

// Writes the equal-power pair of angle s over the layout into gains[0..7]: the slots of the
// speaker count (clamped to 1..8) are cleared, then the two speakers enclosing s (across the
// seam below the first or above the last) get sqrt(f) and sqrt(1 - f). A span of zero width
// gives f = 0. An angle equal to the last speaker's leaves every gain 0.
void equal_power_pair(const SpeakerLayout& layout, float s, float gains[8]);

// The speaker count the pans use: clamped to 1..8, so no table is read past its end.
uint32_t pan_speaker_count(const SpeakerLayout& layout);

// Recomputations of equal-power pairs (each a search of the ring) and gain square roots so far:
// the pans' cache is tested against them, as unchanged inputs must cost neither.
extern std::atomic<uint32_t> g_equal_power_pairs;
extern std::atomic<uint32_t> g_gain_square_roots;

}  // namespace title::channels
