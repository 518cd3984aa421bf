// The end of a game: the game-over hold and the results step that winds the game down and opens
// the next front-end page. High scores, progress, unlocks, awards, the score post and the saves
// join the results step with their own work.
#pragma once

#include <cstdint>

#include "game/flow/session_input.h"

namespace title {

// Starts the game-over hold (kGameOverHold) with the reason, only in state 2 or 3 and only when no
// hold runs: a second call keeps the first reason. (Declared for the objects in game_state.h.)
void session_begin_game_over(int32_t reason);
// The session step of state 4: every object deleted, the front-end music, the online session
// ended, the next page by end reason (0 main menu, 1 mode selection, 2 the dialog over the game
// page, 3 the start page), then end reason 0 and state 0. The input is not read.
void game_over_results(SessionInput* input);
// The end-of-game dialog's continuation: the local score page.
void open_local_scores();

}  // namespace title
