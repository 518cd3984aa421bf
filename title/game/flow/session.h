// What the session's state answers to the rest of the title: the queries the frame composition's
// background and scene passes ask each frame.
#pragma once

#include <cstdint>

namespace title {

// Non-zero while the session is paused, the system interface is up, or free look is on without
// the switch that lets the game run during it: the background layer is not redrawn then.
uint8_t session_input_blocked();
// Non-zero while a game is being played or is paused; the grid fades in while it is set.
uint8_t session_is_in_game();

// True while no game runs or the game is paused: the menus show the user's name then.
bool session_is_idle_or_paused();
// The user index the menus answer to (-1: none yet).
int32_t session_get_current_user();
// The controller that owns the running game (-1: none).
int32_t session_get_owner();
// Ends the running game; reason 3: its owner's profile left.
void session_end_game(int32_t reason);

// The menus' current user: set by the choices that need a signed-in pad, cleared by the main menu.
void session_set_current_user(int32_t user);
void session_clear_current_user();
// A paused session goes back into play (the in-game page opens); otherwise nothing.
void session_resume();

}  // namespace title
