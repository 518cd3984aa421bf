// How a Player takes hits and dies, and the module's three award and game-over commands.
#include "audio/cues/cue_ids.h"
#include "objects/enemies/attractor.h"
#include "objects/actor_services.h"
#include "objects/player/bullet.h"
#include "objects/player/player.h"
#include "objects/player/player_damage.h"
#include "objects/type_ids.h"
#include "objects/flow_calls.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/enemy_kill.h"
#include "objects/player_queries.h"
#include "objects/enemies/shape_ghost.h"

namespace title {

namespace {

// Null for an index out of range, so callers must test the result before counting anything.
SideRecord* SideOf(int32_t side) {
  return side >= 0 && side < kMaxSides ? &game_state.sides[side] : nullptr;
}
PlayerSlot* SlotOf(int32_t slot) {
  return slot >= 0 && slot < kMaxPlayerSlots ? &game_state.slots[slot] : nullptr;
}

}  // namespace

// In the pair-spinner mode, spinners and attractors pass through without even touching the shield.
void Player::harmful_touch(GameObject* other) {
  if (other == nullptr) return;
  if (game_state.game_mode == kGameModePairSpinners &&
      (other->type_id == kTypeSpinner || other->type_id == kTypeAttractor)) {
    return;
  }
  hit({other, other, kCauseContact});
}

// The checks run in order of strength. Invulnerability and the bomb guard swallow the hit with no
// cue and no record; the shield absorbs it and strikes back; only then does the ship die.
// Absorbing a hit takes no time off the shield.
void Player::hit(const KillInfo& info) {
  if (player_invulnerable.value != 0) return;
  if (bomb_guard_time > 0.0f) return;
  if (shield_time > 0.0f) {
    actor_play_cue(kCueShieldAbsorb);
    SideRecord* side_record = SideOf(side);
    GameObject* source = info.source;
    // The flag must be tested before the cast, as not every source is an Entity. Other sources are
    // removed only if they carry kFlagAlwaysMoves.
    if (source != nullptr && (source->flags & kFlagEntity) != 0) {
      static_cast<Entity*>(source)->kill({this, this, kCauseContact});
      if (side_record != nullptr) ++side_record->shield_kills;
    } else if (source != nullptr && (source->flags & kFlagAlwaysMoves) != 0) {
      object_defer_delete(source);
    }
    if (side_record != nullptr) side_record->shield_used = 1;
    return;
  }
  kill(info);
  // Reported here rather than in kill, so a direct call to kill does not reach the pacing.
  if (game_state.game_mode == kGameModeTimed) flow_calls().pacing_on_player_death();
}

void Player::kill(const KillInfo& info) {
  PlayerSlot* slot_record = SlotOf(slot);
  if (game_state.multiplayer != 0 && slot_record != nullptr) {
    slot_record->rest_position.x = position.x;
    slot_record->rest_position.y = position.y;
  }
  if (slot_record != nullptr) slot_record->respawn_wait = game_state.respawn_delay;
  if (SideRecord* side_record = SideOf(side)) ++side_record->deaths;
  // Placed where the ship died, so each of several deaths is heard from its own side.
  actor_play_cue_at(kCuePlayerDeath, position.x);
  // A death without a source skips the ghost and the enemy_kill effects, but the bookkeeping
  // around them still happens.
  if (info.source != nullptr) {
    shape_ghost_replace_object(info.source);
    enemy_kill(this, info, kPlayerDeathSuppress);
  }
  // Both ends of the range count: 11 and 74 start the timer, 10 and 75 do not.
  if (game_state.multiplayer == 0 && game_state.game_mode == kGameModeTimed && slot_record != nullptr &&
      slot_record->award_count >= kAwardCounterLow &&
      slot_record->award_count <= kAwardCounterHigh) {
    slot_record->count_display_timer = player_award_hold_time;
  }
  // Player::update consumes this flag for the ship in the slot and starts its fade.
  if (game_state.multiplayer != 0 && game_state.side_count >= 2 && slot_record != nullptr) {
    slot_record->reentry = 1;
  }
  object_defer_delete(this);
  if (player_slots_all_dead() != 0) all_players_down = 1;
}

// The award goes to side 0 alone, whichever player earned it.
void player_award_extra_life() {
  game_state.sides[0].lives_flash = 1.0f;
  ++game_state.sides[0].lives;
  actor_play_cue(kCueExtraLife);
}

// Adds to the same per-side stock that player_bomb spends from, again for side 0 alone.
void player_award_extra_bomb() {
  game_state.sides[0].bombs_flash = 1.0f;
  ++game_state.sides[0].bombs;
  actor_play_cue(kCueExtraBomb);
}

void player_game_over() { flow_calls().begin_game_over(kGameOverReasonCommand); }

}  // namespace title
