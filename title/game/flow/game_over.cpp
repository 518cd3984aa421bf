/*
 * Ends a game in two stages that share session.end_reason. session_begin_game_over stores the
 * reason and starts the hold timer; game_over_results later clears the world, ends the online
 * session, opens the page that the reason selects and returns the session to kSessionNone.
 */
#include "game/flow/game_over.h"

#include "audio/cues/audio_services.h"
#include "frontend/game_flow_pages.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/popup_dialog.h"
#include "game/flow/flow_constants.h"
#include "game/flow/game_log.h"
#include "game/flow/game_state.h"
#include "game/flow/session.h"
#include "game/flow/session_state_log.h"
#include "game/objects/object_lists.h"
#include "online/platform_services.h"
#include "runtime/kernel/log.h"

namespace title {

void session_begin_game_over(int32_t reason) {
  if (session.state != kSessionPlaying && session.state != kSessionPaused) return;
  if (session.hold_timer > kTimerRest) return;
  session.hold_timer = kGameOverHold;
  session.end_reason = reason;
  TITLE_LOG_DEBUG(game_log_category(), "frame %u: game over hold %.2f s (reason %d)",
                  session_frame_count, static_cast<double>(kGameOverHold), reason);
}

void open_local_scores(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  menu_open_leaderboards();
}

void game_over_results(SessionInput* /*input*/) {
  objects_delete_all();
  audio_set_paused(0);
  online_end_session(session.owner_pad);
  const char* page = "none";
  switch (session.end_reason) {
    case 0:
      menu_open_main(1);
      page = "main menu";
      break;
    case kEndQuit: {
      // The mode selection is opened as a menu handler and takes an input record; it gets a
      // neutral one with pad -1.
      SessionInput empty{-1, 0, 0, 0, kTimerRest, kTimerRest, kTimerRest, kTimerRest};
      menu_open_mode_select(&empty);
      page = "mode selection";
      break;
    }
    case kEndGameOver:
      // The score page is the dialog's continuation, so it opens at once or after a pending save
      // or award is dealt with.
      dialog_show(open_local_scores, ingame_page_draw, 0);
      page = "dialog";
      break;
    case kEndSignedOut:
      menu_open_start_page();
      page = "start page";
      break;
    // An unlisted reason opens no page, but the session is still reset below.
    default:
      break;
  }
  TITLE_LOG_DEBUG(game_log_category(), "frame %u: results step (reason %d): %s",
                  session_frame_count, session.end_reason, page);
  // Cleared only after the switch and the log line have read it.
  session.end_reason = 0;
  session_set_state(kSessionNone, "results recorded");
}

}  // namespace title
