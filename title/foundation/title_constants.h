// The rest value of the title's countdowns and the arena's centre, shared by the whole title.
#pragma once

namespace title {

// The rest value of every countdown and the arena's centre coordinate. It must stay 0: timers
// compare against it and the arena is laid out around it.
inline constexpr float kOrigin = 0.0f;
inline constexpr float kTimerRest = kOrigin;

}  // namespace title
