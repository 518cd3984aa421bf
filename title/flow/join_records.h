// The join page's records as the game set-ups read them: who joined on which pad, in which team
// and role, the chosen game type and whether teams play apart. The front end's join page writes
// them; the flow's multiplayer start, sides and results read them, so they live with the flow.
#pragma once

#include <cstdint>

namespace title {

// One record per pad of the multiplayer join page (record i belongs to pad i).
struct JoinSlot {
  uint8_t joined;
  int32_t team;          // 0..3
  int32_t role;          // 0 none; 1 and 2: the two halves of a shared ship
  uint32_t held_bits;
  uint32_t pressed_bits;
  int32_t points_total;  // summed over the group's games by the end-of-game ranking
  int32_t last_place;
  int32_t last_points;
};

inline constexpr int32_t kJoinSlotCount = 4;
extern JoinSlot join_slots[kJoinSlotCount];
// The chosen game type 0..5 that the set-ups map to a mode.
extern int32_t selected_game_entry;
// 1: every team of the join page plays as its own side; 0: all players form one side.
extern int32_t competitive;

}  // namespace title
