// Stand-ins for the session and the game update until they are built; each does nothing. When
// the game flow lands its real routine, delete its stand-in here in the same commit.
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/game_words.h"
#include "game/flow/session.h"
#include "game/flow/session_input.h"
#include "foundation/pad_reader.h"
#include "foundation/standin_report.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/intro_page.h"
#include "frontend/menu/frontend_colours.h"
#include "render/view/views.h"

namespace title {

// The start-up's part of the front end: the fade at rest, the intro open.
void session_init() {
  standin_note("session and game flow");
  session_set_menu_fade(0.0f);
  intro_active = 1;
  menu_open_intro();
}

namespace {

// Until the session's step exists: the front end's controls from the four pads (buttons and the
// d-pad or left stick past half way; no cross-axis locks), fed to the menu every frame.
constexpr float kPressThreshold = 0.5f;
uint32_t held_previous = 0;

uint32_t HeldBits(const PadRecord& pad, bool& start_or_a) {
  struct Bit {
    int32_t input;
    float sign;
    uint32_t bit;
  };
  constexpr Bit kBits[] = {
      {kPadStart, 1, kInputStart}, {kPadA, 1, kInputA},           {kPadLeftStickY, -1, kInputUp},
      {kPadDpadVertical, -1, kInputUp}, {kPadLeftStickY, 1, kInputDown}, {kPadDpadVertical, 1, kInputDown},
      {kPadLeftStickX, -1, kInputLeft}, {kPadDpadHorizontal, -1, kInputLeft},
      {kPadLeftStickX, 1, kInputRight}, {kPadDpadHorizontal, 1, kInputRight},
      {kPadB, 1, kInputBack}, {kPadBack, 1, kInputBack}, {kPadX, 1, kInputX}, {kPadY, 1, kInputY},
  };
  uint32_t held = 0;
  for (const Bit& b : kBits) {
    if (input_get_axis(pad, b.input) * b.sign > kPressThreshold) held |= b.bit;
  }
  start_or_a = (held & (kInputStart | kInputA)) != 0;
  return held;
}

}  // namespace

void controls_map_from_pad() {
  SessionInput input{-1, 0, 0, 0, 0, 0, 0, 0};
  for (int32_t p = 0; p < pad_block.count; ++p) {
    if (!input_pad_connected(pad_block.records[p])) continue;
    bool start_or_a = false;
    input.held |= HeldBits(pad_block.records[p], start_or_a);
    if (start_or_a) input.pad_index = p;
  }
  input.pressed = input.held & ~held_previous;
  input.pressed_raw = input.pressed;
  held_previous = input.held;
  menu_update(&input);
}

// With no session, only free look blocks input (the switch that lets the game run during free
// look is off by default).
uint8_t session_input_blocked() { return free_look.value != 0 ? 1 : 0; }

uint8_t session_is_in_game() { return 0; }
bool session_is_idle_or_paused() { return true; }
void game_draw_overlay() {}

namespace {
int32_t current_user = 0;
int32_t session_owner = -1;
SessionSetupCallback setup_callback = nullptr;
}  // namespace

// The menus answer to pad 0 until the front end picks a user; no game, so no owner.
namespace {
float menu_fade = 0.0f;
}  // namespace
int32_t session_get_current_user() { return current_user; }
int32_t session_get_owner() { return session_owner; }
void session_clear_current_user() { current_user = -1; }
void session_end_game(int32_t /*reason*/) {}
// No game is ever paused here.
void session_resume() {}
uint8_t intro_active = 0;
float session_menu_fade() { return menu_fade; }
void session_set_menu_fade(float level) { menu_fade = level; }
void session_begin_game_over(int32_t reason) { (void)reason; }
void spawn_pacing_relief() {}
void spawn_pacing_on_player_death() {}

// The game's words at their game-start values; no game ever changes them.
int32_t end_condition = 0;
float time_limit = 0.0f;
int32_t default_lives = 3;
float stage_time_limit = 0.0f;
float stage_clock = 0.0f;
int32_t edge_wave_count = 0;
uint8_t return_to_join = 0;
int32_t edge_marker_count = 0;
int32_t edge_marker_threshold = 25;
HighScoreTable high_scores[kHighScoreModes] = {};
HighScoreTable coop_high_scores[kHighScoreModes] = {};
int32_t progress_max_get() { return 400; }

void session_set_setup_callback(SessionSetupCallback setup) { setup_callback = setup; }
// Without a session step the claim starts the game at once: the set-up routine runs and the pad
// owns the session.
void session_claim_owner(int32_t pad) {
  if (pad < 0 || pad > 3) return;
  session_owner = pad;
  if (setup_callback != nullptr) setup_callback();
}
void session_set_current_user(int32_t user) { current_user = user; }
void mode_start_0() { game_mode = 0; }
void mode_start_1() { game_mode = 1; }
void mode_start_2() { game_mode = 2; }
void mode_start_3() { game_mode = 3; }
void mode_start_4() { game_mode = 4; }
void mode_start_5() { game_mode = 5; }

}  // namespace title
