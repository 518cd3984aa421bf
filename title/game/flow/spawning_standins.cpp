// Stand-ins for the spawning and the scripted mode until they are built: the directors and the
// wave script bring nothing in, the debug commands do nothing, and the away-from-players point is
// a plain random arena point. When the spawning lands its real routine, delete its stand-in here
// in the same commit.
#include "game/flow/frame_steps.h"
#include "game/flow/scripted_mode.h"
#include "world/arena.h"

namespace title {

void scripted_mode_update() {}
bool scripted_mode_finished() { return false; }
void timed_director_update() {}
void director_update() {}
void spawn_state_reset() {}
void script_state_reset() {}
void arena_point_away_from_players(Point2& out, float clearance) {
  (void)clearance;
  arena_random_point(out);
}

void script_debug_reset(int32_t) {}
void script_debug_end_stage_1(int32_t) {}
void script_debug_end_stage_2(int32_t) {}
void script_debug_end_stage_3(int32_t) {}
void test_spawn_random_positions(int32_t) {}
void test_spawn_edge_line_0(int32_t) {}
void test_spawn_edge_line_1(int32_t) {}
void test_spawn_edge_line_2(int32_t) {}
void test_spawn_edge_line_3(int32_t) {}
void test_spawn_rings_around_lead(int32_t) {}
void test_spawn_row_across_lead(int32_t) {}
void director_debug_bump(int32_t) {}

void spawn_pacing_relief() {}
void spawn_pacing_on_player_death() {}

}  // namespace title
