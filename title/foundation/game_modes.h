// The game modes, by the number the mode page, the boards and the saved records use. They sit
// at the bottom of the title so that every layer (the audio's music switch among them) names a
// mode rather than numbering it.
#pragma once

#include <cstdint>

namespace title {

enum class GameMode : int32_t {
  kGameModeNone = -1,  // no mode: what a lookup answers for a slot or item that has none
  kGameModeTimed = 0,
  kGameModeLives = 1,
  kGameModeStages = 2,  // the wave script
  kGameModeCalmRush = 3,
  kGameModeEdges = 4,   // no firing; the edge markers
  kGameModeZones = 5,   // fire only from inside a capture zone
  kGameModePairShared = 6,
  kGameModePairSpinners = 7,  // a touch of an enemy does no harm
};
using enum GameMode;
inline constexpr int32_t kGameModeCount = 8;

// A mode's number: what the boards, the saved records and the logs hold, and the index of the
// tables kept per mode.
constexpr int32_t game_mode_number(GameMode mode) { return static_cast<int32_t>(mode); }
// The mode a number read from data names (a board's id, a command's argument); it may be none
// of the eight.
constexpr GameMode game_mode_from_number(int32_t number) { return static_cast<GameMode>(number); }
// Whether `mode` is one of the eight (a number read back from a record may not be).
constexpr bool game_mode_known(GameMode mode) {
  return static_cast<uint32_t>(mode) < static_cast<uint32_t>(kGameModeCount);
}

}  // namespace title
