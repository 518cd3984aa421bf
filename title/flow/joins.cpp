// Players joining and the arena sweep: every empty slot counts its respawn wait down and, when
// the rules allow, gets a new Player; once the last live player is down the arena is swept.
#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "objects/player/player.h"
#include "flow/flow_constants.h"
#include "flow/frame_steps.h"
#include "objects/game_log.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"
#include "flow/session_state_log.h"
#include "objects/flow_object_services.h"
#include "objects/player_queries.h"
#include "foundation/frame_clock.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

bool SlotEligible(const PlayerSlot& slot) {
  if (game_state.end_condition != 0 || slot.in_play != 0) return true;
  const int32_t side = slot.side;
  return side >= 0 && side < kMaxSides && game_state.sides[side].lives > 0;
}

// Once nobody is alive nobody waits longer than a second, unless an eligible slot is already closer
// to its join.
void CapWaitsWhenAllDown() {
  if (player_any_alive()) return;
  for (int32_t s = 0; s < game_state.slot_count && s < kMaxPlayerSlots; ++s) {
    if (SlotEligible(game_state.slots[s]) && game_state.slots[s].respawn_wait < 1.0f) return;
  }
  for (int32_t s = 0; s < game_state.slot_count && s < kMaxPlayerSlots; ++s) {
    game_state.slots[s].respawn_wait = 1.0f;
  }
}

int32_t PadOf(int32_t controller) {
  if (controller < 0 || controller >= kMaxControllers) return -1;
  return game_state.controller_table[controller].pad;
}

// Whether the slot may join now under the mode's rules; takes the life or the free entry.
bool TakeEntry(PlayerSlot& slot) {
  if (game_state.end_condition != 0) return true;
  if (slot.in_play != 0) {
    slot.in_play = 0;
    return true;
  }
  if (slot.side < 0 || slot.side >= kMaxSides) return false;
  SideRecord& side = game_state.sides[slot.side];
  if (side.lives <= 0) return false;
  --side.lives;
  return true;
}

}  // namespace

void arena_sweep_step() {
  if (game_state.sweep_armed == 0 || player_any_alive()) return;
  audio_play_cue(kCueArenaSweep);
  kill_all_enemies_and_shots();
  game_state.sweep_armed = 0;
  TITLE_LOG_DEBUG(game_log_category(), "frame %u: sweep (no player alive)", session_frame_count);
}

void joins_step() {
  CapWaitsWhenAllDown();
  bool join_frame = false;
  bool cue_owed = false;
  for (int32_t s = 0; s < game_state.slot_count && s < kMaxPlayerSlots; ++s) {
    PlayerSlot& slot = game_state.slots[s];
    if (slot.player != nullptr) continue;
    const float t = slot.respawn_wait - frame_time;
    slot.respawn_wait = t >= 0.0f ? t : kTimerRest;
    if (slot.respawn_wait > kTimerRest) continue;
    if (!TakeEntry(slot)) continue;
    player_spawn(slot.rest_position, PadOf(slot.controller_a), PadOf(slot.controller_b),
                 slot.side, s, slot.player_tag, slot.player_number);
    join_frame = true;
    CueId cue = kCuePlayerJoin;
    if (game_state.multiplayer == 0 || game_state.side_count < 2) {
      cue_owed = true;
    } else if (slot.player_number >= 0 && slot.player_number <= 3) {
      cue = cue_in_run(kCueVersusJoinPlayer1, slot.player_number);
      audio_play_cue(cue);
    }
    TITLE_LOG_DEBUG(game_log_category(), "frame %u: join slot %d (side %d, lives %d), cue %d",
                    session_frame_count, s, slot.side,
                    slot.side >= 0 && slot.side < kMaxSides ? game_state.sides[slot.side].lives : 0,
                    cue_number(cue));
  }
  if (!join_frame) return;
  game_state.sweep_armed = 1;
  if (cue_owed) audio_play_cue(kCuePlayerJoin);
  if (game_state.capture_zones_pending == 0) return;
  if (game_state.game_mode == kGameModeZones) {
    capture_zone_construct(Point2{kTimerRest, kTimerRest});
    for (int32_t k = 0; k < 2; ++k) {
      Point2 p{};
      capture_zone_pick_position(p);
      capture_zone_construct(p);
    }
  }
  game_state.capture_zones_pending = 0;
}

}  // namespace title
