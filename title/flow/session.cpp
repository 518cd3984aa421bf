// The session record, its accessors and transitions, the start-up step and the game start.
#include "flow/session.h"

#include "flow/audio_controls/audio_control_update.h"
#include "audio/cues/audio_services.h"
#include "flow/frontend_calls.h"
#include "flow/flow_constants.h"
#include "flow/game_flow.h"
#include "objects/game_log.h"
#include "flow/game_over.h"
#include "flow/game_setup.h"
#include "flow/game_state_reset.h"
#include "flow/session_state_log.h"
#include "online/platform_services.h"
#include "online/session_link.h"
#include "online/user_slots.h"
#include "render/view/views.h"
#include "runtime/kernel/log.h"

namespace title {

Session session{};
uint8_t intro_active = 0;

namespace {

// Online asks the session for its owner, its current user and whether a game runs, and ends it
// on a sign-out, through these routines. They go in as the program loads, so the title and every
// test program built on the session have them before any start-up step: the first sign-in poll
// of platform_init already asks.
const bool online_link_installed = [] {
  session_link_install({session_get_owner, session_get_current_user, session_is_in_game,
                        [] { session_end_game(kEndSignedOut); },
                        [] { frontend_calls().open_start_page(); }});
  return true;
}();

}  // namespace

float session_menu_fade() { return session.menu_fade; }
void session_set_menu_fade(float level) { session.menu_fade = level; }

void session_set_setup_callback(SessionSetupCallback routine) { session.setup_callback = routine; }

void session_claim_owner(int32_t pad) {
  // The unsigned test: -1 is as far out of range as 4.
  if (session.state != kSessionNone || static_cast<uint32_t>(pad) > 3u) return;
  session.owner_pad = pad;
  session_set_state(kSessionClaimed, "claim");
}

void session_pause() {
  if (session.state != kSessionPlaying) return;
  frontend_calls().open_pause_menu(1);
  session_set_state(kSessionPaused, "pause");
}

void session_resume() {
  if (session.state != kSessionPaused) return;
  frontend_calls().open_ingame_page();
  frontend_calls().log_open_page();  // the front end hands over: no menu update runs during play
  session_set_state(kSessionPlaying, "resume");
}

void session_end_game(int32_t reason) {
  if (session.state != kSessionPlaying && session.state != kSessionPaused) return;
  // A signed-out owner ends the game at once, with no hold: its end sounds come here (a quit
  // from the pause menu is no end of play and stays silent).
  if (reason == kEndSignedOut) game_end_cues_play(false);
  if (reason == kEndGameOver) session.menu_fade = kTimerRest;
  session.hold_timer = kTimerRest;
  session.end_reason = reason;
  session_set_state(kSessionGameOver, "end");
}

int32_t session_get_owner() { return session.owner_pad; }

uint8_t session_is_in_game() {
  return session.state == kSessionPlaying || session.state == kSessionPaused ? 1 : 0;
}

bool session_gameplay_held() {
  return session.state == kSessionGameOver || session.hold_timer > kTimerRest;
}

bool session_game_shown() { return session_is_in_game() != 0 || session_gameplay_held(); }

bool session_is_idle_or_paused() {
  return session.state == kSessionNone || session.state == kSessionPaused;
}

uint8_t session_input_blocked() {
  if (session.state == kSessionPaused || input_block_switch.value != 0) return 1;
  return free_look.value != 0 && free_look_play_switch.value == 0 ? 1 : 0;
}

void session_set_current_user(int32_t user) { session.current_user = user; }
int32_t session_get_current_user() { return session.current_user; }
void session_clear_current_user() { session.current_user = -1; }

int32_t progress_max_get() { return progress_max.value; }

void session_init() {
  game_state_reset(0);
  session.menu_fade = kTimerRest;
  intro_active = 1;
  session.current_user = -1;
  frontend_calls().open_intro();
}

void game_start() {
  game_state_reset(1);
  if (session.setup_callback != nullptr) {
    const SessionSetupCallback setup = session.setup_callback;
    setup();
    session.setup_callback = nullptr;
  }
  sides_build_from_slots();
  audio_set_in_game(1);
  world_reset();
  const int32_t online = game_state.multiplayer != 0 ? 0 : (user_owner_on_live() ? 1 : 0);
  online_start_session(session.owner_pad, online);
  TITLE_LOG_DEBUG(game_log_category(),
                  "game start: mode %d (%s), lives %d, bombs %d, time limit %.2f, slots %d, "
                  "sides %d",
                  game_mode_number(game_state.game_mode), game_mode_label(game_state.game_mode),
                  game_state.default_lives, game_state.default_bombs,
                  static_cast<double>(game_state.time_limit), game_state.slot_count,
                  game_state.side_count);
  session.hold_timer = kTimerRest;
  // The front end hands over: the page its start handler opened is listed now, as no menu update
  // runs during play.
  frontend_calls().log_open_page();
  session_set_state(kSessionPlaying, "game start");
}

}  // namespace title
