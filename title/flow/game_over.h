// The end of a game: the game-over hold, then the results step that records the result (the
// local high scores, the owner's progress and unlocks, the awards, the leaderboard score and the
// saves these need) and opens the next front-end page.
#pragma once

#include <cstdint>

#include "flow/session_input.h"

namespace title {

// The end sounds of a game (the winner's fanfare first when `winner`, then cues 1 and 37), once
// per game whichever way it ends: the clock or the lives, the game-over command, a signed-out
// owner. Later calls in the same game play nothing.
void game_end_cues_play(bool winner);
// The session step of state 4: every object deleted, the front-end music, then for a game over
// (reason 2) the result (single player: high score, progress, awards, leaderboard, saves; co-op:
// the co-op high score under the joined names), the online session ended, the next page by end
// reason (0 main menu, 1 mode selection, 2 the dialog over the game page, 3 the start page),
// then end reason 0 and state 0. The input is not read.
void game_over_results(SessionInput* input);
// The co-op table's name for the joined pads' gamer names in pad order, "A & B & C", into `out`
// (kHighScoreNameBytes); it ends before the first name that does not fit whole.
void coop_joined_name(char* out);

}  // namespace title
