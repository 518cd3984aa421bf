// The scripted mode (game mode 2) and the spawning as the game flow calls them. The scripted
// mode and the other modes' director are stand-ins in spawning_standins.cpp until they land.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// Per frame in mode 2 while gameplay is not held: the wave script.
void scripted_mode_update();
// True once the last stage is over and the mode waits for a press.
bool scripted_mode_finished();
// The wave-script mode's value the audio update sends as control 15.
int32_t scripted_mode_get_value();
// The timed director (mode 0) and the other modes' director, while a player is alive.
void timed_director_update();
void director_update();
// At every world reset: the pacing, the directors and the wave script back to their start
// (spawn_pacing.h).
void spawn_state_reset();
// The wave script's state block back to its start contents (draws from the game generator).
void script_state_reset();
// The other modes' director back to its start.
void director_state_reset();
// A random arena point at least `clearance` from every live player (spawn_placement.h).
void arena_point_away_from_players(Point2& out, float clearance);

// The debug commands of the wave script, the test spawns and the director; each entry is
// registered with the globals now and does its work once its routine lands.
void script_debug_reset(int32_t argument);
void script_debug_end_stage_1(int32_t argument);
void script_debug_end_stage_2(int32_t argument);
void script_debug_end_stage_3(int32_t argument);
void test_spawn_random_positions(int32_t argument);
void test_spawn_edge_line_0(int32_t argument);
void test_spawn_edge_line_1(int32_t argument);
void test_spawn_edge_line_2(int32_t argument);
void test_spawn_edge_line_3(int32_t argument);
void test_spawn_rings_around_lead(int32_t argument);
void test_spawn_nothing(int32_t argument);
void test_spawn_row_across_lead(int32_t argument);
void director_debug_bump(int32_t argument);

}  // namespace title
