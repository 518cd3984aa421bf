/*
 * Records finished games in the local score tables. The two routines for a mode pick a table by
 * the current game mode, and high_score_insert fills entry 0 first, then copies it to the best and
 * recent places, so they share one formatted name.
 */
#include "flow/high_scores.h"

#include <cstdio>

#include "flow/flow_constants.h"

namespace title {

namespace {

constexpr int32_t kLastGame = 0;
constexpr int32_t kBestGame = 1;
constexpr int32_t kFirstRecent = 2;

HighScoreTable* table_for_mode(HighScoreTable (&tables)[kGameModeCount]) {
  return game_mode_known(game_state.game_mode) ? &tables[game_mode_number(game_state.game_mode)]
                                               : nullptr;
}

}  // namespace

void high_score_insert(HighScoreTable* table, int64_t score, int32_t tag, const char* name) {
  HighScoreEntry* e = table->entries;
  e[kLastGame].score = score;
  e[kLastGame].tag = tag;
  // The format is the title's own text; the name is only ever its argument.
  std::snprintf(e[kLastGame].name, sizeof e[kLastGame].name, kNameFormat, name);
  // A tie keeps the older best entry.
  if (score > e[kBestGame].score) e[kBestGame] = e[kLastGame];
  if (score > 0) {
    // Runs from the end down so no entry is overwritten before it is copied: 9 takes 8, and at
    // last 3 takes 2.
    for (int32_t i = kHighScoreEntries - 1; i > kFirstRecent; --i) e[i] = e[i - 1];
    e[kFirstRecent] = e[kLastGame];
  }
}

void high_score_insert_for_mode(int64_t score, int32_t tag, const char* name) {
  if (HighScoreTable* t = table_for_mode(game_state.high_scores)) {
    high_score_insert(t, score, tag, name);
  }
}

void coop_high_score_insert_for_mode(int64_t score, int32_t tag, const char* name) {
  if (HighScoreTable* t = table_for_mode(game_state.coop_high_scores)) {
    high_score_insert(t, score, tag, name);
  }
}

void high_score_entry_set(HighScoreEntry* entry, int64_t score, int32_t tag, const char* name) {
  entry->score = score;
  entry->tag = tag;
  // The + 1 is for the terminator: 15 characters need 16 bytes in the name field.
  std::snprintf(entry->name, kHighScoreSetNameLimit + 1, "%s", name);
}

}  // namespace title
