// The flow's routines that the game objects reach through their flow calls
// (objects/flow_calls.h, installed by flow/flow_calls_install.h): the counters that
// kills and pickups feed, the pacing's relief after a bomb or a death, and the game-over hold.
// The mode and rule globals are in game_state.h.
#pragma once

#include <cstdint>

namespace title {

class GameObject;

// The spawn directors' running kill weight, by the victim's type.
void gameplay_add_kill_weight(const GameObject* victim);
// Counts a harmful victim into the wave script's current stage.
void scripted_mode_count_kill(const GameObject* victim);
// Adds to the spawn-pacing counter of the directors.
void gameplay_counter_add(int32_t n);
// Adds to the counter of the wave script's current stage.
void scripted_mode_stage_add(int32_t n);
// After a bomb: clears the pacing timer, kill weight and counter, lowers the spawn level.
void spawn_pacing_relief();
// After a player's death in game mode 0: lowers the spawn level, clears the pacing.
void spawn_pacing_on_player_death();
// Starts the game-over hold (kGameOverHold) with the reason, only in state 2 or 3 and only when no
// hold runs: a second call keeps the first reason. In a single-player game the hold is one second
// longer while an award of the mode is within reach (flow/game_over.cpp).
void session_begin_game_over(int32_t reason);

}  // namespace title
