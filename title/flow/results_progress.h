// The per-mode progress of the owner's settings record: what a finished game adds to it, and the
// unlock chain it drives (each mode slot at the progress cap unlocks the next).
#pragma once

#include <cstdint>

namespace title {

// What a game with `kills` kills adds: three per kill up to 50, then ever slower (half, a
// quarter, ... above 100, 200 and 300); 0 for a negative count.
int32_t progress_gain(int32_t kills);
// The slot the chain unlocks when `slot` reaches the cap; -1 after the last slot and for a slot
// outside 0..5.
int32_t progress_next_slot(int32_t slot);
// Sets the slot's bit in the user's unlocked-slot bits; true only when it was not set before
// (false for a slot outside 0..5).
bool settings_unlock_slot(int32_t user, int32_t slot);
// Adds the game's gain to the mode slot's progress of the user (held to 0..progress_max) and, at
// the cap, unlocks the next slot. True when the record changed and needs saving.
bool progress_record_game(int32_t user, int32_t slot, int32_t kills);

}  // namespace title
