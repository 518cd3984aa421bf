// The larger steps of game_frame_update, each in a file of its own, in the order the update runs
// them. Main thread, only in unblocked frames (except the award conditions, which run always).
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// Step 4: versus power-up drops and the enemy supply of the mode.
void gameplay_update();
void versus_power_up_drop();
// Step 12: a particle burst at the lead player when a player begins to appear (single player).
void appear_burst_step();
// Step 14: zoom, centre, tracking points and shake.
void view_update_step();
// Step 15: particle fireworks (and attract Attractors) while no game runs after the intro.
void attract_screen_step();
// Step 16: the arena is cleared once each time the last live player goes down.
void arena_sweep_step();
// Step 17: announces a new leading side and keeps the ranks (multiplayer only).
void lead_change_step();
// The leader scan: the side with the unique highest score, or -1 when the top score is shared.
int32_t leader_scan(const uint64_t* scores, int32_t count);
// Step 18, in a game that is not held: joins and respawns, the CaptureZones of mode 5.
void joins_step();
// Step 18, after the joins: the end by time, by lives or by the versus rule.
void end_conditions_step();
// Step 22: the per-mode award conditions (also in blocked frames).
void award_conditions_check();

// Per-frame state of these steps.
extern uint8_t appearing_last_frame;
extern int32_t attract_counter;
extern float attract_timer;
extern float shake_phase_a;
extern float shake_phase_b;
extern float shake_rate;
// The view globals the renderer reads: view_zoom, view_centre and the shake offset view_offset
// (render/view/views.h).

}  // namespace title
