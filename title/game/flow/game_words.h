// The game's words that the front end shows (rules of the mode, clocks, award counters) and the
// local high-score tables, with the session operations that start a game from a page. Main
// thread only.
#pragma once

#include <cstdint>

namespace title {

extern int32_t end_condition;     // 0 lives, 1 set by mode 6, 2 the clock ends the game
extern float time_limit;          // seconds; the clock value that ends a game of end condition 2
extern int32_t default_lives;     // lives each side starts with
extern float stage_time_limit;    // seconds allowed for the wave script's stage (mode 2)
extern float stage_clock;         // seconds played in the wave script's stage
extern int32_t edge_wave_count;   // the mode-3 award counter
extern uint8_t return_to_join;    // set by the join page's game start: back to the join page
extern int32_t edge_marker_count;      // mode 4
extern int32_t edge_marker_threshold;  // mode 4: the first award's count; twice it the second

inline constexpr int32_t kHighScoreEntries = 10;
inline constexpr int32_t kHighScoreModes = 8;
// Entry 0 the last game, 1 the best, 2..9 the last eight with a score above 0, newest first.
inline constexpr int32_t kHighScoreBest = 1;

struct HighScoreEntry {
  int64_t score;
  int32_t tag;  // a second figure of the result
  char name[72];
};

struct HighScoreTable {
  HighScoreEntry entries[kHighScoreEntries];
};

extern HighScoreTable high_scores[kHighScoreModes];       // single-player games
extern HighScoreTable coop_high_scores[kHighScoreModes];  // multiplayer games with one side

// The cap of a mode slot's progress value.
int32_t progress_max_get();

using SessionSetupCallback = void (*)();
// Stores the set-up routine the next game start runs.
void session_set_setup_callback(SessionSetupCallback setup);
// With no session (state 0) and pad 0..3: the pad claims the session and the session step starts
// the game through the set-up routine; otherwise nothing.
void session_claim_owner(int32_t pad);
void session_set_current_user(int32_t user);

// The single-player mode starts, installed by the mode page as set-up routines.
void mode_start_0();
void mode_start_1();
void mode_start_2();
void mode_start_3();
void mode_start_4();
void mode_start_5();

}  // namespace title
