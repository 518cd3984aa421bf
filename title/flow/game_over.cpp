#include "flow/game_over.h"

#include <cstdio>

#include "flow/audio_controls/audio_control_update.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "flow/frontend_calls.h"
#include "flow/join_records.h"
#include "flow/achievement_award.h"
#include "flow/flow_constants.h"
#include "flow/game_rules.h"
#include "objects/game_log.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/high_scores.h"
#include "flow/results_progress.h"
#include "flow/session.h"
#include "flow/session_state_log.h"
#include "objects/object_lists.h"
#include "online/achievement_awards.h"
#include "online/mode_slots.h"
#include "online/platform_services.h"
#include "online/profile_tasks.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

constexpr int64_t kMillionScore = 1000000;
constexpr uint32_t kAllSlotsBits = 0x3F;
constexpr GameMode kLastChainMode = kGameModeStages;
// Counts at which the hold waits for an award's toast: the same conditions as the awards, one
// step short, so a game that ends just there shows what it nearly earned.
constexpr int32_t kHoldEdgeWaves = 4;
constexpr int32_t kHoldZones = 10;
constexpr int32_t kHoldEdgeMarkers = 25;

// An award of the mode is within reach at the end: the hold lasts a little longer.
bool award_in_reach() {
  const SideRecord& s = game_state.sides[0];
  const uint32_t held = user_slot_get(session.owner_pad)->awarded_achievements;
  switch (game_state.game_mode) {
    case kGameModeTimed:
      return (held & kAwardKillRun) == 0 && game_state.slots[0].count_display_timer > kTimerRest;
    case kGameModeCalmRush:
      return side_untouched(s) && game_state.edge_wave_count >= kHoldEdgeWaves;
    case kGameModeEdges:
      return edge_marker_count >= kHoldEdgeMarkers &&
             ((held & kAwardEdgeMarkersFirst) == 0 || (held & kAwardEdgeMarkersSecond) == 0);
    case kGameModeZones:
      return side_untouched(s) && s.zones_captured >= kHoldZones;
    default:
      return false;
  }
}

// The single-player result of a game over, for the owning pad o.
void record_single_player_result(int32_t o) {
  const SideRecord& s = game_state.sides[0];
  const int64_t score = int64_t(s.score);
  UserSettingsRecord* r = settings_for_user(o);
  high_score_insert_for_mode(score, s.multiplier, user_slot_get(o)->name);

  const int32_t slot = mode_to_slot(game_state.game_mode);
  bool save = progress_record_game(o, slot, s.kill_count);
  if (score > kMillionScore) {
    // A mode without a slot has no bit: nothing changes, so nothing is saved for it.
    const uint32_t bit = slot_bit(slot);
    if ((r->million_bits & bit) != bit) save = true;
    r->million_bits |= bit;
  }
  if ((r->million_bits & kAllSlotsBits) == kAllSlotsBits) {
    achievement_award(0, kAwardMillionEverywhere, kAwardRecordOnly);
  }
  if (settings_mode_unlocked(kLastChainMode)) {
    achievement_award(0, kAwardLastModeUnlocked, kAwardRecordOnly);
  }
  online_post_score(o, score);
  const uint32_t awards = game_state.slots[0].award_bits;
  if (awards != 0) {
    online_award_achievement(o, awards);
    frontend_calls().mark_award_pending();
  }
  if (save) {
    settings_save_for_user(o);
    frontend_calls().mark_save_pending();
  }
  TITLE_LOG_DEBUG(game_log_category(),
                  "result: mode %d score %lld kills %d awards 0x%x saved %d",
                  game_mode_number(game_state.game_mode),
                  static_cast<long long>(score), s.kill_count, awards, save ? 1 : 0);
}

void record_coop_result() {
  char name[kHighScoreNameBytes];
  coop_joined_name(name);
  const SideRecord& s = game_state.sides[0];
  coop_high_score_insert_for_mode(int64_t(s.score), s.multiplier, name);
}

}  // namespace

void game_end_cues_play(bool winner) {
  GameState& g = game_state;
  if (g.end_cues_played != 0) return;
  if (winner) audio_play_cue(kCueGameOverWinner);
  audio_play_cue(kCueGameOver);
  audio_play_cue(kCueGameOverHit);
  g.end_cues_played = 1;
  TITLE_LOG_DEBUG(game_log_category(), "frame %u: end sequence (clock %.3f, winner %d)",
                  session_frame_count, static_cast<double>(g.game_clock), winner ? 1 : 0);
}

void session_begin_game_over(int32_t reason) {
  if (session.state != kSessionPlaying && session.state != kSessionPaused) return;
  if (session.hold_timer > kTimerRest) return;
  // The command ends a game without the end sequence of the frame step: its sounds come here.
  game_end_cues_play(false);
  session.hold_timer = kGameOverHold;
  session.end_reason = reason;
  if (game_state.multiplayer == 0 && award_in_reach()) session.hold_timer += 1.0f;
  TITLE_LOG_DEBUG(game_log_category(), "frame %u: game over hold %.2f s (reason %d)",
                  session_frame_count, static_cast<double>(session.hold_timer), reason);
}

void coop_joined_name(char* out) {
  out[0] = '\0';
  size_t used = 0;
  bool first = true;
  for (int32_t pad = 0; pad < kJoinSlotCount; ++pad) {
    if (join_slots[pad].joined == 0) continue;
    // The first joined pad takes no separator, whichever pad it is.
    const char* prefix = first ? kEmptyName : kJoinSeparator;
    const size_t room = kHighScoreNameBytes - used;
    const int n = std::snprintf(out + used, room, kJoinFormat, prefix, user_slot_get(pad)->name);
    if (n < 0 || size_t(n) >= room) {
      out[used] = '\0';  // a name that does not fit whole is left out, and so is every later one
      return;
    }
    used += size_t(n);
    first = false;
  }
}

void game_over_results(SessionInput* /*input*/) {
  objects_delete_all();
  audio_set_in_game(0);
  const int32_t o = session.owner_pad;
  if (session.end_reason == kEndGameOver) {
    if (game_state.multiplayer == 0 && o != -1) {
      record_single_player_result(o);
    } else if (game_state.multiplayer != 0 && game_state.side_count == 1) {
      record_coop_result();
    }
  }
  online_end_session(o);
  const char* page = "none";
  switch (session.end_reason) {
    case 0:
      frontend_calls().open_main(1);
      page = "main menu";
      break;
    case kEndQuit:
      frontend_calls().open_mode_select();
      page = "mode selection";
      break;
    case kEndGameOver:
      frontend_calls().open_game_over_dialog();
      page = "dialog";
      break;
    case kEndSignedOut:
      frontend_calls().open_start_page();
      page = "start page";
      break;
    default:
      break;
  }
  TITLE_LOG_DEBUG(game_log_category(), "frame %u: results step (reason %d): %s",
                  session_frame_count, session.end_reason, page);
  session.end_reason = 0;
  session_set_state(kSessionNone, "results recorded");
}

}  // namespace title
