// Where each single-player game mode sits in the per-user tables (unlock bits, progress, best
// scores), the unlock chain, and the questions the menus ask about the current menu user.
#pragma once

#include <cstdint>

#include "foundation/game_modes.h"

namespace title {

int32_t mode_to_slot(GameMode mode);    // -1 for a mode outside 0..5
int32_t mode_to_slot_2(GameMode mode);  // the same table, for the pages and score tasks
GameMode slot_to_mode(int32_t slot);    // kGameModeNone for a slot outside 0..5
uint32_t slot_bit(int32_t slot);       // 0 for an invalid slot
int32_t slot_prerequisite(int32_t slot);  // -1 for slot 1 and invalid slots

// For the current menu user: mode 0 always; modes 1..5 when their slot's bit is set.
bool settings_mode_unlocked(GameMode mode);
// The slot's mode is unlocked and its progress is still 0.
bool settings_slot_is_new(int32_t slot);

}  // namespace title
