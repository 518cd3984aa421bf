/*
 * Turns scores into stored ranks and then lists the active sides by those ranks.
 * sides_assign_ranks writes rank and rank_tied into the game state, and sides_sort_for_ranking
 * only reads the ranks, so its result is as fresh as the last assignment. Counts and slot numbers
 * from the game state are clamped before they index an array.
 */
#include "objects/side_ranking.h"

#include <algorithm>
#include <cassert>

#include "foundation/frame_clock.h"

namespace title {

namespace {

bool SideActive(const SideRecord& side) {
  if (side.lives > 0) return true;
  const int32_t members = std::clamp(side.member_count, 0, kMaxPlayerSlots);
  for (int32_t m = 0; m < members; ++m) {
    const int32_t s = std::clamp(side.member_slots[m], 0, kMaxPlayerSlots - 1);
    if (game_state.slots[s].player != nullptr || game_state.slots[s].in_play != 0) return true;
  }
  return false;
}

void MarkMembers(const SideRecord& side) {
  const int32_t members = std::clamp(side.member_count, 0, kMaxPlayerSlots);
  for (int32_t m = 0; m < members; ++m) {
    game_state.slots[std::clamp(side.member_slots[m], 0, kMaxPlayerSlots - 1)].rank_changed = 1;
  }
}

}  // namespace

// The index tie-break leaves no two different sides equal, so the order is the same every time
// although std::sort is not stable.
int side_score_compare(const void* a, const void* b) {
  const int32_t i = *static_cast<const int32_t*>(a);
  const int32_t j = *static_cast<const int32_t*>(b);
  const auto si = static_cast<int64_t>(game_state.sides[i].score);
  const auto sj = static_cast<int64_t>(game_state.sides[j].score);
  if (si != sj) return si > sj ? -1 : 1;
  return i < j ? -1 : (i > j ? 1 : 0);
}

// The subtraction cannot overflow, as assigned ranks lie between 0 and kMaxSides - 1.
int side_rank_compare(const void* a, const void* b) {
  return game_state.sides[*static_cast<const int32_t*>(a)].rank -
         game_state.sides[*static_cast<const int32_t*>(b)].rank;
}

void sides_sort_for_ranking(SideRanking* ranking) {
  const int32_t sides = std::clamp(game_state.side_count, 0, kMaxSides);
  // The sides are appended from 0: a used ranking would run past its kMaxSides entries.
  assert(ranking->count == 0 && "a ranking handed in that already holds sides");
  for (int32_t j = 0; j < sides; ++j) {
    if (SideActive(game_state.sides[j])) ranking->side_indices[ranking->count++] = j;
  }
  const int32_t n = ranking->count;
  std::sort(ranking->side_indices, ranking->side_indices + n,
            [](int32_t a, int32_t b) { return side_rank_compare(&a, &b) < 0; });
  for (int32_t k = 0; k < n; ++k) {
    ranking->ranks[k] = game_state.sides[ranking->side_indices[k]].rank;
  }
  // A lone side never enters the loop below, so its class is set here.
  if (n == 1) ranking->rank_classes[0] = 1;
  // Each pass settles entry k - 1, and the last pass also settles the final entry. Ranks 0, 1, 1
  // give classes 0, 1, 1; ranks 0, 0, 2 give 1, 1, 2.
  for (int32_t k = 1; k < n; ++k) {
    if (ranking->ranks[k - 1] == ranking->ranks[k]) {
      ranking->rank_classes[k - 1] = 1;
      ranking->rank_classes[k] = 1;
    } else {
      ranking->rank_classes[k - 1] = (k - 1 == 0) ? 0 : 1;
      if (k == n - 1) ranking->rank_classes[k] = 2;
    }
  }
}

void sides_assign_ranks() {
  const int32_t n = std::min(game_state.side_count, kMaxSides);
  if (n < 2) return;
  // Written out for four sides: with a larger kMaxSides the missing entries would be 0 and repeat
  // side 0.
  int32_t order[kMaxSides] = {0, 1, 2, 3};
  uint8_t tied[kMaxSides] = {0, 0, 0, 0};
  std::sort(order, order + n, [](int32_t a, int32_t b) { return side_score_compare(&a, &b) < 0; });
  for (int32_t i = 0; i + 1 < n; ++i) {
    if (game_state.sides[order[i]].score == game_state.sides[order[i + 1]].score) {
      tied[i] = 1;
      tied[i + 1] = 1;
    }
  }
  uint64_t best = game_state.sides[order[0]].score;
  int32_t r = 0;
  // Scores 500, 300, 300, 100 give ranks 0, 1, 1, 3, because r takes the position j only when the
  // score drops.
  for (int32_t j = 0; j < n; ++j) {
    SideRecord& side = game_state.sides[order[j]];
    if (side.score < best) {
      best = side.score;
      r = j;
    }
    if (side.rank != r || side.rank_tied != tied[j]) {
      side.rank = r;
      side.rank_tied = tied[j];
      MarkMembers(side);
    }
  }
  game_state.rank_timer += frame_time;
  if (game_state.rank_timer > rank_refresh_interval) {
    game_state.rank_timer = 0.0f;
    const int32_t slots = std::clamp(game_state.slot_count, 0, kMaxPlayerSlots);
    for (int32_t s = 0; s < slots; ++s) game_state.slots[s].rank_changed = 1;
  }
}

}  // namespace title
