// The session step of state 2: the game-over hold counts down (A or Start ends it early), the
// scripted mode's finish waits for a press, and a lost pad, the system interface or Start pauses.
#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "foundation/frame_input.h"
#include "flow/frontend_calls.h"
#include "flow/flow_constants.h"
#include "objects/game_state.h"
#include "flow/scripted_mode.h"
#include "flow/session.h"
#include "flow/session_state_log.h"
#include "online/user_slots.h"
#include "foundation/frame_clock.h"

namespace title {

namespace {

// A pad for which frame_pad returns null is passed over, so it does not count as lost.
bool AnyControllerLost() {
  for (int32_t i = 0; i < game_state.controller_count && i < kMaxControllers; ++i) {
    const int32_t pad = game_state.controller_table[i].pad;
    if (frame_pad(pad) != nullptr && !frame_pad_connected(pad)) return true;
  }
  return false;
}

}  // namespace

// The order of the tests matters: a running hold returns before the finish and pause tests, so
// nothing can pause the game during it.
void session_step_playing(SessionInput* input) {
  const bool start_or_a = (input->pressed & (kInputStart | kInputA)) != 0;
  if (session.hold_timer > kTimerRest) {
    session.hold_timer -= frame_time;
    // The last step can overshoot, so the timer is put back to exactly kTimerRest. With 0.01 above
    // rest and a frame of 0.016, the hold ends in this frame.
    if (session.hold_timer <= kTimerRest) {
      if (session.state == kSessionPlaying || session.state == kSessionPaused) {
        if (session.end_reason == kEndGameOver) session.menu_fade = kTimerRest;
        session.hold_timer = kTimerRest;
        session_set_state(kSessionGameOver, "hold ran out");
      }
      return;
    }
    // Passing the stored reason back keeps it unchanged, while session_end_game puts the timer at
    // rest and enters state 4.
    if (start_or_a) session_end_game(session.end_reason);
    return;
  }

  // Tested before the pause, so Start on a finished run ends the game instead of opening the pause
  // menu.
  if (game_state.game_mode == kGameModeStages && scripted_mode_finished() && start_or_a &&
      (session.state == kSessionPlaying || session.state == kSessionPaused)) {
    session.hold_timer = kTimerRest;
    session.menu_fade = kTimerRest;
    session.end_reason = kEndGameOver;
    session_set_state(kSessionGameOver, "stages finished");
    return;
  }

  const bool start = (input->pressed & kInputStart) != 0;
  if (!AnyControllerLost() && platform_is_system_ui_shown() == 0 && !start) return;
  if (start) audio_play_cue(kCueMenuSelect);
  if (session.state == kSessionPlaying) {
    frontend_calls().open_pause_menu(1);
    session_set_state(kSessionPaused, start ? "Start pressed" : "pad lost or system interface");
  }
}

}  // namespace title
