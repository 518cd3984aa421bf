// Constants of the Player's hits, death and awards. The operations are Player::hit,
// Player::kill, Player::harmful_touch and the three commands (player.h).
#pragma once

#include <cstdint>

namespace title {

// The ship's death shows its effect, debris in its own colour and a kill marker, and nothing
// else of a kill: no award, no pickups, no kill cue, no deletion (the death defers it itself).
inline constexpr uint32_t kPlayerDeathSuppress = 30;

// A death in mode 0 while the slot's award counter is in this range starts the award timer.
inline constexpr int32_t kAwardCounterLow = 11;
inline constexpr int32_t kAwardCounterHigh = 74;
inline constexpr float player_award_hold_time = 3.0f;

}  // namespace title
