// The game state's construction and resets, by the rules of the modes (game_state.h holds the
// state itself, with the objects that read it): every record back to its start values, the
// high scores cleared unless kept. Main thread only.
#pragma once

#include <cstdint>

#include "objects/game_state.h"

namespace title {

// Static construction: every slot's rest position, tracking points and confine rectangle at rest.
void game_state_block_construct(GameState& block);
// game_state_block_reset on the one game state.
void game_state_reset(uint8_t keep_scores);
// The reset column of every record, in order: controllers, slots, sides, flags and timers,
// counts, high scores (unless kept), kill statistics, mode rules.
void game_state_block_reset(GameState& block, uint8_t keep_scores);
void player_slot_reset(PlayerSlot& slot);
void side_record_reset(SideRecord& side);
void mode_rules_reset(GameState& block);
void kill_stats_reset(GameState& block);
void kills_by_type_reset(GameState& block);
void controller_entry_reset(ControllerEntry& entry);
// With keep_scores 0 every single-player entry gets score 0, tag 1 and the empty name.
void high_scores_reset(GameState& block, uint8_t keep_scores);

}  // namespace title
