// The game's words that the front end shows: the rules of the mode, the clocks and the award
// counters are fields of the one game state, read as `game_state.<field>`; here are the local
// high-score tables by the names the pages use, and the mode-4 edge-marker count, which the
// object model keeps. Main thread only.
#pragma once

#include <cstdint>

#include "game/objects/game_state.h"

namespace title {

inline HighScoreTable (&high_scores)[kGameModeCount] = game_state.high_scores;
inline HighScoreTable (&coop_high_scores)[kGameModeCount] = game_state.coop_high_scores;

// Entry 1 of a high-score table is the mode's best game.
inline constexpr int32_t kHighScoreBest = 1;

extern int32_t edge_marker_count;      // mode 4
extern int32_t edge_marker_threshold;  // mode 4: the first award's count; twice it the second

}  // namespace title
