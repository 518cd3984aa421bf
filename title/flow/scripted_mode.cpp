// The scripted mode's controller: stage intro, announce and zoom on the stage map, the stage's
// commands while a player is alive, the stage's end and the move to the next, and the closing
// phase that hands over to the game's end sequence.
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "audio/cues/cue_interface.h"
#include "audio/cues/audio_services.h"
#include "foundation/title_constants.h"
#include "objects/player/bullet.h"
#include "objects/enemies/tail_segment.h"
#include "objects/type_ids.h"
#include "flow/achievement_award.h"
#include "flow/flow_constants.h"
#include "flow/flow_globals.h"
#include "objects/game_log.h"
#include "flow/game_rules.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/script_commands.h"
#include "flow/script_load.h"
#include "flow/scripted_mode.h"
#include "flow/session_state_log.h"
#include "flow/spawn_factory.h"
#include "flow/spawn_pacing.h"
#include "flow/stage_map.h"
#include "objects/enemies/chain.h"
#include "objects/enemies/child_spawner.h"
#include "objects/entity.h"
#include "objects/game_object.h"
#include "objects/enemies/gate_post.h"
#include "objects/kill_info.h"
#include "objects/object_lists.h"
#include "objects/pickup.h"
#include "objects/player_queries.h"
#include "foundation/frame_clock.h"
#include "runtime/kernel/log.h"

namespace title {

int32_t shown_stage = 0;
int32_t mode_state = kStageIntro;
float stage_over_clock = 0.0f;
static_assert(kStageOverPickupWait >= pickup_lifetime * pickup_player_life_scale,
              "a free pickup must have the time to expire on its own");

namespace {

ScriptCursor cursor = {0, 0, kTimerRest};

// The stages a run must leave uncleared, and clear all others, for the pattern award: laid out
// on the map's grid they draw a face (eyes in row 0, mouth corners in row 2, the mouth in row 3).
constexpr bool kPatternStages[kStageCount] = {
    false, true,  false, true,  false,  // row 0: stages 1 and 3
    false, false, false, false, false,  // row 1
    true,  false, false, false, true,   // row 2: stages 10 and 14
    false, true,  true,  true,  false,  // row 3: stages 16, 17 and 18
};

bool StageIndexed(int32_t stage) { return stage >= 0 && stage < kStageCount; }

void SetGrade(int32_t grade) {
  if (StageIndexed(cursor.stage)) script_stage_records[cursor.stage].grade = grade;
}

// Every player slot may join the next stage at once.
void SlotsMayRejoin() {
  for (int32_t s = 0; s < game_state.slot_count && s < kMaxPlayerSlots; ++s) {
    game_state.slots[s].respawn_wait = kTimerRest;
  }
}

void TraceState(const char* what) {
  TITLE_LOG_DEBUG(game_log_category(), "frame %u: scripted stage %d %s (state %d)",
                  session_frame_count, cursor.stage, what, mode_state);
}

void StageIntro() {
  if (cursor.stage != 0) {
    if (stage_map.clock > kStageIntroDelay) {
      shown_stage = cursor.stage;
      mode_state = kStageAnnounced;
    }
  } else if (stage_map.clock > kFirstStageDelay) {
    // The first stage is not announced: it zooms in at once.
    shown_stage = 0;
    audio_play_cue(kCueStageBegin);
    mode_state = kStageZoom;
  }
}

void StageAnnounced() {
  // The beat is listened for only until the announce time has passed.
  if (stage_map.clock > kAnnounceTime || audio_get_bank3_output0() > kBeatLevel) {
    audio_play_cue(kCueStageBegin);
    mode_state = kStageZoom;
  }
}

void StageZoom() {
  stage_map.zoom += frame_time * kMapZoomRate;
  if (stage_map.zoom > 1.0f) {
    game_state.stage_clock = kTimerRest;
    stage_begin();
    mode_state = kStagePlaying;
    TraceState("begins");
  }
}

void StagePlaying() {
  if (!player_any_alive()) return;
  if (all_players_down == 1) {
    all_players_down = 0;
    SetGrade(kGradeFailed);
    audio_play_cue(kCueStageEnd);
    audio_play_cue(kCueStageFailed);
    clear_all_enemies(1);
    mode_state = kStageOver;
    SlotsMayRejoin();
    TraceState("failed");
    return;
  }
  if (!(cursor.wait > kTimerRest) && cursor.next_command >= script_commands.count &&
      active_enemy_count_get() <= 0) {
    stage_finish(kGradeCleared);
    return;
  }
  const int32_t before = static_cast<int32_t>(std::trunc(game_state.stage_clock));
  game_state.stage_clock += frame_time;
  const int32_t after = static_cast<int32_t>(std::trunc(game_state.stage_clock));
  if (before != after) audio_play_cue(kCueStageClockSecond);
  if (!(game_state.stage_time_limit > game_state.stage_clock)) {
    SetGrade(kGradeTimedOut);
    audio_play_cue(kCueStageEnd);
    audio_play_cue(kCueStageTimedOut);
    clear_all_enemies(0);
    mode_state = kStageOver;
    SlotsMayRejoin();
    TraceState("timed out");
  }
}

// The stage moves on once its pickups are gone. A pickup homing on a player never expires, so a
// player who keeps outflying one would hold the stage forever: once every free pickup has had
// time to expire, the ones still chasing expire too.
void StageOver() {
  ObjectList& pickups = object_lists[kListPickups];
  if (!pickups.linked()) {
    stage_advance();
    return;
  }
  stage_over_clock += frame_time;
  if (!(stage_over_clock > kStageOverPickupWait)) return;
  for (ListNode* n = pickups.next; n != &pickups; n = n->next) {
    if ((n->owner->flags & kFlagDead) == 0) object_defer_delete(n->owner);
  }
}

void RunDone() {
  if (!(stage_map.clock < kAnnounceTime) || audio_get_bank3_output0() > kBeatLevel) {
    mode_state = kRunClosing;
  }
}

void RunClosing() {
  stage_map.final_clock += frame_time;
  if (stage_map.final_clock > kClosingTime) {
    game_state.end_requested = 1;
    game_state.game_over_ready = 1;
  }
}

void EarlyEnd() {
  if (StageIndexed(cursor.stage)) {
    script_stage_records[cursor.stage].grade = player_any_alive() ? kGradeCleared : kGradeFailed;
  }
  clear_all_enemies(1);
  mode_state = kRunClosing;
  stage_map_reset();
  TraceState("ends early");
}

void RunAwards() {
  achievement_award(0, kAwardRunFinished, kAwardRecordOnly);
  for (int32_t i = 0; i < kStageCount; ++i) {
    const bool cleared = script_stage_records[i].grade == kGradeCleared;
    if (cleared == kPatternStages[i]) return;
  }
  achievement_award(0, kAwardRunPattern, kAwardRecordOnly);
}

}  // namespace

ScriptCursor& script_cursor() { return cursor; }

void scripted_mode_update() {
  GameState& g = game_state;
  if (g.end_reached != 0 && g.game_over_ready == 0 && mode_state != kRunDone &&
      mode_state != kRunClosing) {
    EarlyEnd();
  }
  switch (mode_state) {
    case kStageIntro: StageIntro(); break;
    case kStageAnnounced: StageAnnounced(); break;
    case kStageZoom: StageZoom(); break;
    case kStagePlaying: StagePlaying(); break;
    case kStageOver: StageOver(); break;
    case kRunDone: RunDone(); break;
    case kRunClosing: RunClosing(); break;
    default: break;
  }
  if (mode_state == kStagePlaying) {
    // The first commands of a stage run in the frame in which the zoom ends.
    if (player_any_alive()) script_run_commands();
  } else if (mode_state != kStageOver) {
    stage_map_animate();
  }
}

void scripted_mode_reset() {
  for (StageRecord& r : script_stage_records) r = {};
  cursor.stage = start_stage.value;
  cursor.next_command = 0;
  shown_stage = start_stage.value;
  cursor.wait = kTimerRest;
  stage_over_clock = 0.0f;
  stage_map_reset();
  mode_state = kStageIntro;
}

bool scripted_mode_finished() { return mode_state == kRunDone || mode_state == kRunClosing; }

int32_t scripted_mode_get_value() { return shown_stage; }

void scripted_mode_count_kill(const GameObject* victim) {
  if (victim == nullptr || (victim->flags & kFlagHarmful) == 0) return;
  switch (victim->type_id) {
    case kTypeTailSegment:
    case kTypeDividingPair:
    case kTypeSpawnedChild:
    case kTypeChainRoot: return;
    case kTypeGatePost:
      // A linked pair counts once, by its leader.
      if (static_cast<const GatePost*>(victim)->is_leader == 0) return;
      break;
    default: break;
  }
  if (StageIndexed(cursor.stage)) {
    StageRecord& r = script_stage_records[cursor.stage];
    r.kills = saturating_add(r.kills, 1);
  }
}

void scripted_mode_stage_add(int32_t amount) {
  if (StageIndexed(cursor.stage)) {
    StageRecord& r = script_stage_records[cursor.stage];
    r.collected = saturating_add(r.collected, amount);
  }
}

void clear_all_enemies(uint8_t also_blasts) {
  const bool lead = player_find_highest() != nullptr;
  // A kill may add objects (ghosts, markers) at the tail; they are walked and skipped too.
  for (ListNode* n = object_lists[kListEntities].next; n->owner != nullptr; n = n->next) {
    GameObject* o = n->owner;
    if ((o->flags & (kFlagDead | kFlagPlayer)) != 0) continue;
    if (lead) {
      // Dies with its usual effects, without credit to anyone.
      static_cast<Entity*>(o)->kill(KillInfo{o, o, kCauseContact});
    } else {
      object_defer_delete(o);
    }
  }
  for (ListNode* n = object_lists[kListBullets].next; n->owner != nullptr; n = n->next) {
    GameObject* o = n->owner;
    if ((o->flags & kFlagDead) == 0 && (o->flags & kFlagEnemyShot) != 0) object_defer_delete(o);
  }
  if (also_blasts == 0) return;
  for (ListNode* n = object_lists[kListBlasts].next; n->owner != nullptr; n = n->next) {
    if ((n->owner->flags & kFlagDead) == 0) object_defer_delete(n->owner);
  }
}

void stage_finish(int32_t grade) {
  SetGrade(grade);
  audio_play_cue(kCueStageEnd);
  switch (grade) {
    case kGradeCleared: audio_play_cue(kCueStageCleared); break;
    case kGradeFailed: audio_play_cue(kCueStageFailed); break;
    case kGradeTimedOut: audio_play_cue(kCueStageTimedOut); break;
    default: break;
  }
  clear_all_enemies(grade == kGradeFailed ? 1 : 0);
  mode_state = kStageOver;
  SlotsMayRejoin();
  TraceState("finished");
}

void stage_finish_cleared(int32_t /*argument*/) { stage_finish(kGradeCleared); }
void stage_finish_failed(int32_t /*argument*/) { stage_finish(kGradeFailed); }
void stage_finish_timeout(int32_t /*argument*/) { stage_finish(kGradeTimedOut); }

void stage_begin() {
  cursor.wait = kTimerRest;
  cursor.next_command = 0;
  script_load(static_cast<uint32_t>(cursor.stage));
  int32_t scheduled = 0;
  int32_t expected = 0;
  for (int32_t i = 0; i < script_commands.count; ++i) {
    const ScriptCommand* c = script_commands.items[i];
    if (c == nullptr) continue;
    scheduled = saturating_add(scheduled, c->count());
    expected = saturating_add(expected, c->expected_value());
  }
  if (StageIndexed(cursor.stage)) {
    script_stage_records[cursor.stage].scheduled = scheduled;
    script_stage_records[cursor.stage].expected_value = expected;
  }
}

void stage_advance() {
  stage_over_clock = 0.0f;
  ++cursor.stage;
  if (cursor.stage < kStageCount) {
    mode_state = kStageIntro;
  } else {
    mode_state = kRunDone;
    shown_stage = cursor.stage;
    if (game_state.multiplayer == 0) RunAwards();
  }
  stage_map_reset();
}

void script_run_commands() {
  if (cursor.wait > kTimerRest) {
    cursor.wait -= frame_time;
    // An empty arena shortens a long wait.
    if (cursor.wait > kEmptyArenaWait && active_enemy_count_get() <= 0) {
      cursor.wait = kEmptyArenaWait;
    }
  }
  while (cursor.next_command < script_commands.count && !(cursor.wait > kTimerRest)) {
    const int32_t index = cursor.next_command++;
    ScriptCommand* c = script_commands.items[index];
    if (c == nullptr) continue;
    TITLE_LOG_DEBUG(game_log_category(), "frame %u: scripted stage %d runs command %d of %d",
                    session_frame_count, cursor.stage, index + 1, script_commands.count);
    c->execute(cursor);
  }
}

}  // namespace title
