// Ranking of the sides by score, for the HUD's rank labels and the versus power-ups.
#pragma once

#include <cstdint>

#include "objects/game_state.h"
#include "objects/sides.h"

namespace title {

// The active sides, best rank first, filled by sides_sort_for_ranking; the caller sets count 0.
struct SideRanking {
  int32_t count;
  int32_t side_indices[kMaxSides];
  int32_t ranks[kMaxSides];
  // 0 sole leader, 1 shared or middle place, 2 sole last place.
  int32_t rank_classes[kMaxSides];
};

// Seconds between refreshes that show every slot's rank label again.
inline constexpr float rank_refresh_interval = 10.0f;
// Seconds since the last refresh are the game state's `rank_timer` (once rank_refresh_timer), so
// every game starts its count afresh and the first refresh comes rank_refresh_interval into the
// game.

// Ascending `rank` of two side indices.
int side_rank_compare(const void* a, const void* b);
// Enters every active side (lives left, or a member slot with a player or in play), sorted by
// rank, with their ranks and rank classes.
void sides_sort_for_ranking(SideRanking* ranking);
// Once per frame with two or more sides: competition ranks by score (equal scores share the
// first one's rank, the next lower score takes its position), tie flags, `rank_changed` on the
// member slots of a side whose rank or tie changed, and the periodic refresh of every slot.
// With fewer than two sides nothing happens, not even the timer.
void sides_assign_ranks();

}  // namespace title
