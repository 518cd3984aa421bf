// The counters and checks of the session that kills and pickups feed, as the object model calls
// them (the mode and rule globals are in game_state.h).
#pragma once

#include <cstdint>

namespace title {

class GameObject;

// Bits of mode_flags (game_state.h) that the kill award reads.
inline constexpr uint32_t kModeFlagNoScoreLives = 0x1;  // no extra lives from score
inline constexpr uint32_t kModeFlagNoScoreBombs = 0x2;  // no extra bombs from score

// Whether the player's side may still score: the clock has not run out, or the side has lives or
// a member still in play.
bool player_can_continue(const GameObject* player);
// The spawn directors' running kill weight, by the victim's type.
void gameplay_add_kill_weight(const GameObject* victim);
// Counts a harmful victim into the wave script's current stage.
void scripted_mode_count_kill(const GameObject* victim);
// Adds to the spawn-pacing counter of the directors.
void gameplay_counter_add(int32_t n);
// Adds to the counter of the wave script's current stage.
void scripted_mode_stage_add(int32_t n);

}  // namespace title
