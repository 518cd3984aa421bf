// The session and the per-frame game update, as the title's main function drives them.
#pragma once

#include <cstdint>

namespace title {

// Start-up: resets the game state with the high-score tables cleared, sets up the session
// globals and opens the intro page.
void session_init();
// Per frame: builds the SessionInput from the pads, then runs the session step of the current
// session state, repeated while the state changes.
void controls_map_from_pad();
// Per frame: the front-end animations, then (unless paused or blocked) the spawning, the clock,
// the objects, the view, joins and the end of the game, the particle workers and the grid; the
// award conditions last, in every frame.
void game_frame_update();
// Tests and the world harness: called with the step number (1..22) as each step of
// game_frame_update begins; null: none.
void game_frame_set_step_observer(void (*observer)(int32_t step));

}  // namespace title
