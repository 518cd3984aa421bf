/*
 * Puts a game state block back to its start values, one routine per kind of record, with
 * game_state_block_reset running them over the whole block. The slot and rule routines assign
 * field by field, so a field without a line here carries its value into the next game. The mode
 * starts run after the reset and change only some of the rules, so they rely on the defaults set
 * here.
 */
#include "flow/game_state_reset.h"

#include "flow/flow_constants.h"
#include "flow/high_scores.h"

namespace title {

void game_state_block_construct(GameState& block) {
  for (PlayerSlot& slot : block.slots) {
    slot.rest_position = {kTimerRest, kTimerRest};
    for (Point2& p : slot.track_points) p = {kTimerRest, kTimerRest};
    for (float& f : slot.confine_rect) f = kTimerRest;
  }
}

void game_state_reset(uint8_t keep_scores) { game_state_block_reset(game_state, keep_scores); }

void controller_entry_reset(ControllerEntry& entry) { entry = {-1, -1}; }

void player_slot_reset(PlayerSlot& slot) {
  // Only the pointer is dropped; the object it named is not deleted here.
  slot.player = nullptr;
  slot.respawn_wait = kSlotRespawnWait;
  slot.award_bits = 0;
  slot.rest_position = {kTimerRest, kTimerRest};
  for (Point2& p : slot.track_points) p = {kTimerRest, kTimerRest};
  // The free entry: while end_condition is 0, TakeEntry clears this on the slot's first join and
  // takes no life, so a side with 3 lives still has 3 after it.
  slot.in_play = 1;
  slot.gate_bonus_display = kSlotSpareFloat;
  slot.gate_bonus_kills = 0;
  slot.rank_changed = 0;
  slot.award_count = 0;
  slot.count_display_timer = kTimerRest;
  slot.confined = 0;
  slot.reentry = 0;
  for (float& f : slot.confine_rect) f = kTimerRest;
  slot.controller_a = -1;
  slot.controller_b = -1;
  slot.side = 0;
  slot.player_tag = 0;
  slot.player_number = 0;
  slot.gate_combo_time = kTimerRest;
  slot.gate_combo_count = 0;
}

void side_record_reset(SideRecord& side) {
  // Zeroes the whole record first, so a field without a line below starts at 0.
  side = SideRecord{};
  for (int32_t& m : side.member_slots) m = -1;
  for (int32_t& c : side.controllers) c = -1;
  side.multiplier = 1;
  side.next_milestone = kSideSpareReset;
  side.next_life_score = static_cast<int64_t>(kFirstExtraScore);
  side.next_bomb_score = static_cast<int64_t>(kFirstExtraScore);
  side.lives_flash = kTimerRest;
  side.bombs_flash = kTimerRest;
  side.rank_tied = 1;
}

void kill_stats_reset(GameState& block) {
  for (auto& row : block.kills_by_slot_and_type) {
    for (uint32_t& k : row) k = 0;
  }
  kills_by_type_reset(block);
}

void kills_by_type_reset(GameState& block) {
  for (uint32_t& k : block.kills_by_type) k = 0;
}

void mode_rules_reset(GameState& block) {
  block.hit_mode = 0;
  block.end_condition = 0;
  block.spinner_batch = 0;
  block.game_mode = kGameModeTimed;
  block.time_limit = kTimerRest;
  block.stage_time_limit = kTimerRest;
  block.mode_spare = 0;
  block.default_lives = kDefaultLives;
  block.default_bombs = kDefaultBombs;
  // Must be 0 before a mode start: SetRules and two_player_layout OR their bits in, so bits of the
  // last game would stay.
  block.mode_flags = 0;
  block.respawn_delay = kRespawnDelay;
  block.view_track_slots = 1;
  block.multiplayer = 0;
  block.return_to_join = 0;
}

void high_scores_reset(GameState& block, uint8_t keep_scores) {
  if (keep_scores != 0) return;
  // Walks high_scores alone; coop_high_scores keeps its entries whatever keep_scores says.
  for (HighScoreTable& table : block.high_scores) {
    for (HighScoreEntry& e : table.entries) {
      high_score_entry_set(&e, 0, 1, kEmptyName);
    }
  }
}

void game_state_block_reset(GameState& block, uint8_t keep_scores) {
  for (ControllerEntry& c : block.controller_table) controller_entry_reset(c);
  for (PlayerSlot& s : block.slots) player_slot_reset(s);
  for (SideRecord& s : block.sides) side_record_reset(s);
  block.game_clock = kTimerRest;
  block.stage_clock = kTimerRest;
  // joins_step clears this on the first frame a player joins, so the zones of kGameModeZones are
  // laid once per game.
  block.capture_zones_pending = 1;
  block.end_requested = 0;
  block.game_over_ready = 1;
  block.end_reached = 0;
  block.end_cues_played = 0;
  block.leader_side = -1;
  block.last_side_warned = 0;
  block.sweep_armed = 0;
  block.edge_wave_count = 0;
  block.rank_timer = kTimerRest;
  block.power_up_drop_timer = kPowerUpDropFirst;
  block.controller_count = 0;
  block.slot_count = 0;
  block.side_count = 0;
  high_scores_reset(block, keep_scores);
  kill_stats_reset(block);
  mode_rules_reset(block);
}

}  // namespace title
