// The game modes, by the number the mode page, the boards and the saved records use. They sit
// at the bottom of the title so that every layer (the audio's music switch among them) names a
// mode rather than numbering it.
#pragma once

#include <cstdint>

namespace title {

enum GameMode : int32_t {
  kGameModeTimed = 0,
  kGameModeLives = 1,
  kGameModeStages = 2,  // the wave script
  kGameModeCalmRush = 3,
  kGameModeEdges = 4,   // no firing; the edge markers
  kGameModeZones = 5,   // fire only from inside a capture zone
  kGameModePairShared = 6,
  kGameModePairSpinners = 7,  // a touch of an enemy does no harm
};
inline constexpr int32_t kGameModeCount = 8;

}  // namespace title
