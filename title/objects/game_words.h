// The game's words that the front end shows: the rules of the mode, the clocks, the award
// counters and the local high-score tables are fields of the one game state, read as
// `game_state.<field>`; here are the high-score tables' best entry and the mode-4 edge-marker
// count, which the object model keeps. Main thread only.
#pragma once

#include <cstdint>

#include "objects/game_state.h"

namespace title {

// Entry 1 of a high-score table is the mode's best game.
inline constexpr int32_t kHighScoreBest = 1;

extern int32_t edge_marker_count;      // mode 4
extern int32_t edge_marker_threshold;  // mode 4: the first award's count; twice it the second

}  // namespace title
