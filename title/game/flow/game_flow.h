// The session and the per-frame game update, as the title's main function drives them.
#pragma once

namespace title {

// Start-up: resets the game state with the high-score tables cleared, sets up the session
// globals and opens the intro page.
void session_init();
// Per frame: maps the owning pad's inputs to the player controls, then runs the session step of
// the current session state, repeated while the state changes.
void controls_map_from_pad();
// Per frame: the front-end animations, then (unless paused or blocked) the spawning, the
// objects, the particle workers and the grid.
void game_frame_update();
// The game flow's own overlay, drawn over the front end's page each frame.
void game_draw_overlay();

}  // namespace title
