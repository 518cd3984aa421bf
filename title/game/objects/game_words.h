// The game's words that the front end shows, by the names its pages use: the rules of the mode,
// the clocks, the award counters and the local high-score tables, all fields of the one game
// state; and the mode-4 edge-marker count, which the object model keeps. Main thread only.
#pragma once

#include <cstdint>

#include "game/objects/game_state.h"

namespace title {

inline int32_t& end_condition = game_state.end_condition;    // 2: the clock ends the game
inline float& time_limit = game_state.time_limit;              // seconds
inline int32_t& default_lives = game_state.default_lives;      // lives each side starts with
inline float& stage_time_limit = game_state.stage_time_limit;  // the wave script's stage (mode 2)
inline float& stage_clock = game_state.stage_clock;
inline int32_t& edge_wave_count = game_state.edge_wave_count;  // the mode-3 award counter
inline uint8_t& return_to_join = game_state.return_to_join;    // back to the join page
inline HighScoreTable (&high_scores)[kGameModeCount] = game_state.high_scores;
inline HighScoreTable (&coop_high_scores)[kGameModeCount] = game_state.coop_high_scores;

// Entry 1 of a high-score table is the mode's best game.
inline constexpr int32_t kHighScoreBest = 1;

extern int32_t edge_marker_count;      // mode 4
extern int32_t edge_marker_threshold;  // mode 4: the first award's count; twice it the second

}  // namespace title
