// The session: the title's top-level state (no game, claimed, playing, paused, game over), the
// pad that owns it and the user the front end works for. Once per frame controls_map_from_pad
// builds the SessionInput and runs the step of the current state, repeated while a step changes
// the state. Every other part of the title asks the session through the accessors below.
// Main thread only; no lock.
#pragma once

#include <cstdint>

#include "flow/session_input.h"
#include "foundation/named_var.h"

namespace title {

enum SessionState : int32_t {
  kSessionNone = 0,      // front end idle
  kSessionClaimed = 1,   // a pad claimed the session; the game starts this frame
  kSessionPlaying = 2,   // also while the game-over hold runs
  kSessionPaused = 3,
  kSessionGameOver = 4,  // the results are being recorded
};

// Why a game ended.
inline constexpr int32_t kEndQuit = 1;
inline constexpr int32_t kEndGameOver = 2;
inline constexpr int32_t kEndSignedOut = 3;

using SessionSetupCallback = void (*)();

struct Session {
  SessionSetupCallback setup_callback;  // run once by game_start, then cleared
  float menu_fade;                      // the front end's fade level
  float hold_timer;                     // seconds left of the game-over hold
  int32_t end_reason;                   // 0 while no game has ended
  int32_t current_user;                 // the user the front end works for; -1 none
  int32_t horizontal_block_frames;      // left and right presses are dropped while above 0
  int32_t vertical_block_frames;        // up and down presses are dropped while above 0
  uint32_t held_prev;                   // the held bits the previous step saw
  int32_t owner_pad;                    // the pad 0..3 that claimed the session
  int32_t state;                        // SessionState; 5 and above are never stored
};

extern Session session;

void session_set_setup_callback(SessionSetupCallback routine);
// Only in state 0 with a pad 0..3: state 1 and the owner; anything else is ignored.
void session_claim_owner(int32_t pad);
// Only in state 2: the pause menu and state 3.
void session_pause();
// Only in state 3: the in-game page and state 2.
void session_resume();
// Only in state 2 or 3: the end of the game with its reason (2 also puts the fade at rest).
void session_end_game(int32_t reason);
int32_t session_get_owner();
// Non-zero in state 2 or 3.
uint8_t session_is_in_game();
// True in state 4 or while the game-over hold runs: the gameplay stands still.
bool session_gameplay_held();
// A game is playing or paused, or holds its last picture: its field is on screen.
bool session_game_shown();
bool session_is_idle_or_paused();
// Non-zero while paused, while `input_block_switch` is set, or while the camera's free look is on
// and `free_look_play_switch` is clear.
uint8_t session_input_blocked();
void session_set_current_user(int32_t user);
int32_t session_get_current_user();
void session_clear_current_user();

// The session step of state 1: the game state reset, the set-up routine, the sides, the music,
// the world reset, the online session, then state 2.
void game_start();
// The session step of state 2: the game-over hold, the scripted mode's finish, the pause test.
void session_step_playing(SessionInput* input);

// The session's tunables (the pause-free switch and free-look play) and the progress cap.
extern TunableFlag input_block_switch;
extern TunableFlag free_look_play_switch;
extern TunableInt progress_max;
int32_t progress_max_get();

// The menus' current user: set by the choices that need a signed-in pad, cleared by the main menu.
void session_set_current_user(int32_t user);
void session_clear_current_user();
// A paused session goes back into play (the in-game page opens); otherwise nothing.
void session_resume();

}  // namespace title
