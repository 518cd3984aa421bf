// Setting a game up and clearing it away: the mode starts the front end installs, the
// multiplayer set-up from the join page, the sides built from the slots, the ranking of the sides
// with the points of a multiplayer game, and the two routines that clear the world.
#pragma once

#include <cstdint>

namespace title {

// The single-player starts of modes 0..5 and the two-player set-ups of modes 6 and 7.
void mode_start_0();
void mode_start_1();
void mode_start_2();
void mode_start_3();
void mode_start_4();
void mode_start_5();
void mode_start_6();
void mode_start_7();
// The mode start of the front end's selected entry (0..5 give modes 0, 5, 1, 4, 3, 2; any other
// entry runs none and is logged), then return_to_join = 1.
void game_mode_start();
// Runs the mode start of a selected entry; false (nothing run, logged) outside 0..5.
bool mode_start_for_entry(int32_t entry);
// The set-up of a game from the join page: the chosen mode's rules, then one controller per joined
// join slot, grouped into teams, with shared ships for the role 1 + role 2 pairs.
void multiplayer_start();

// At game start after the set-up: lives, bombs, members and controllers of every side in use.
void sides_build_from_slots();
// Adds the controller index to the side's set unless present or the set is full.
void side_add_controller(int32_t side, int32_t controller);
// Ranks the sides by score (equal scores share a rank) and hands the points out to the pads'
// join slots.
void sides_rank_results();
void join_slot_record_result(int32_t controller, int32_t rank, int32_t points);

// Clears the world for a new game: every object, the all-down flag, the arena, the spawning.
void world_reset();
// At game over: every live enemy is killed by the sweep, every shot, power-up, pickup and blast
// is queued for deletion.
void kill_all_enemies_and_shots();

}  // namespace title
