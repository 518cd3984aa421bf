// The levels the title sends as control values: off and on (paused, power-up active, the
// capture-zone distance inside a zone), and the in-game switch's values of control 16.
#pragma once

#include <cstdint>

namespace title {

inline constexpr float kAudioOffLevel = 0.0f;
inline constexpr float kAudioOnLevel = 1.0f;
// Control 14 when no capture zone is near: farther than any arena distance.
inline constexpr float kAudioDistanceCeiling = 4096.0f;

// Control 16 says which music plays: 0 the front end's, 1..6 the game mode's.
inline constexpr int32_t kAudioInGameControl = 16;
inline constexpr float kAudioLeaveValue = 0.0f;

}  // namespace title
