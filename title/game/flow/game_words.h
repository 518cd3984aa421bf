// The game's words that the front end shows (rules of the mode, clocks, award counters) and the
// local high-score tables, as names into the one game state, with the session operations that
// start a game from a page. Main thread only.
#pragma once

#include <cstdint>

#include "game/flow/game_setup.h"
#include "game/flow/game_state.h"
#include "game/flow/session.h"

namespace title {

inline int32_t& end_condition = game_state.end_condition;      // 0 lives, 1 none, 2 clock
inline float& time_limit = game_state.time_limit;              // clock value of end condition 2
inline int32_t& default_lives = game_state.default_lives;      // lives each side starts with
inline float& stage_time_limit = game_state.stage_time_limit;  // the scripted stage's limit
inline float& stage_clock = game_state.stage_clock;            // seconds in the scripted stage
inline int32_t& edge_wave_count = game_state.edge_wave_count;  // the mode-3 award counter
inline uint8_t& return_to_join = game_state.return_to_join;    // back to the join page

inline constexpr int32_t kHighScoreModes = kGameModeCount;
// Entry 0 the last game, 1 the best, 2..9 the last eight with a score above 0, newest first.
inline constexpr int32_t kHighScoreBest = 1;
inline HighScoreTable (&high_scores)[kGameModeCount] = game_state.high_scores;  // single player
inline HighScoreTable (&coop_high_scores)[kGameModeCount] = game_state.coop_high_scores;

// Mode 4's edge markers: the count so far and the first award's count (twice it the second).
// The markers come with the power-ups; until then the count stays 0.
extern int32_t edge_marker_count;
extern int32_t edge_marker_threshold;

}  // namespace title
