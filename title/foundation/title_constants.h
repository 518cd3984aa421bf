// Constants that the whole title shares. Every countdown, button value, zoom and random mapping
// is written against these two, so they live in one place.
#pragma once

namespace title {

// The rest value of every countdown and the arena's centre coordinate. It must stay 0: timers
// compare against it and the arena is laid out around it.
inline constexpr float kOrigin = 0.0f;
inline constexpr float kTimerRest = kOrigin;

// A pressed button, the standard zoom, the bound of the unit ball and the offset of the signed
// random variate.
inline constexpr float kUnit = 1.0f;

}  // namespace title
