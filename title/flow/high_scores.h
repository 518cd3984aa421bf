// The local high-score tables: one per game mode for single-player games (`high_scores`) and one
// per game mode for co-op games (`coop_high_scores`), fields of the game state. Entry 0 is the
// last game, entry 1 the best, entries 2..9 the last eight games that scored above 0, newest
// first. They live for the run of the program; nothing is written to disk.
#pragma once

#include <cstdint>

#include "objects/game_state.h"

namespace title {

// Names set directly (cleared entries, test inserts) are cut to this many characters.
inline constexpr int32_t kHighScoreSetNameLimit = 15;

// Entry 0 = {score, tag, name through kNameFormat, cut to the field}; a score above entry 1's
// (signed) also becomes entry 1; a score above 0 is pushed onto the recent list (entries 2..9,
// the old entry 9 is lost).
void high_score_insert(HighScoreTable* table, int64_t score, int32_t tag, const char* name);
// high_score_insert into the current game mode's single-player (co-op) table; a mode outside
// 0..7 has no table and inserts nothing.
void high_score_insert_for_mode(int64_t score, int32_t tag, const char* name);
void coop_high_score_insert_for_mode(int64_t score, int32_t tag, const char* name);
// Sets one entry, the name cut to kHighScoreSetNameLimit characters.
void high_score_entry_set(HighScoreEntry* entry, int64_t score, int32_t tag, const char* name);

}  // namespace title
