// The sides of a game: built from the slots at game start, ranked at the end (by the score
// comparison of objects/side_ranking.cpp) with the points of a multiplayer game handed to
// the pads' join slots.
#include <cstdlib>

#include "flow/join_records.h"
#include "flow/flow_constants.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"

namespace title {

// Adds a controller to the side at most once; a side out of range or a full list leaves everything
// unchanged.
void side_add_controller(int32_t side, int32_t controller) {
  if (side < 0 || side >= kMaxSides) return;
  SideRecord& s = game_state.sides[side];
  for (int32_t i = 0; i < s.controller_count; ++i) {
    if (s.controllers[i] == controller) return;
  }
  if (s.controller_count >= kMaxControllers) return;
  s.controllers[s.controller_count++] = controller;
}

// Members are appended and the counts are not cleared here, so they must be zero on entry;
// game_start resets the game state before this call.
void sides_build_from_slots() {
  GameState& g = game_state;
  for (int32_t j = 0; j < g.side_count && j < kMaxSides; ++j) {
    g.sides[j].lives = g.default_lives;
    g.sides[j].bombs = g.default_bombs;
  }
  for (int32_t s = 0; s < g.slot_count && s < kMaxPlayerSlots; ++s) {
    const PlayerSlot& slot = g.slots[s];
    if (slot.side < 0 || slot.side >= kMaxSides) continue;
    SideRecord& side = g.sides[slot.side];
    if (side.member_count < kMaxPlayerSlots) side.member_slots[side.member_count++] = s;
    // A slot may name the same controller twice; the duplicate test in side_add_controller then
    // lists it once.
    side_add_controller(slot.side, slot.controller_a);
    side_add_controller(slot.side, slot.controller_b);
  }
}

// The rank counts from 0. Place and points overwrite the last game's, while points_total keeps
// adding up over games.
void join_slot_record_result(int32_t controller, int32_t rank, int32_t points) {
  if (controller < 0 || controller >= game_state.controller_count) return;
  const int32_t pad = game_state.controller_table[controller].pad;
  if (pad < 0 || pad > 3) return;
  JoinSlot& j = join_slots[pad];
  j.last_place = rank;
  j.last_points = points;
  j.points_total += points;
}

void sides_rank_results() {
  GameState& g = game_state;
  const int32_t n = g.side_count < 0 ? 0 : (g.side_count > kMaxSides ? kMaxSides : g.side_count);
  int32_t order[kMaxSides] = {0, 1, 2, 3};
  // Only the indices are sorted; the side records stay in place, so the side numbers held by the
  // slots remain valid.
  std::qsort(order, static_cast<size_t>(n), sizeof(int32_t), side_score_compare);
  // The row follows the number of sides: three sides read row 2. With none, the row is held at 0
  // and the loop below does not run.
  const int32_t row = n - 1 < 0 ? 0 : (n - 1 > 3 ? 3 : n - 1);
  int32_t rank = 0;
  for (int32_t k = 0; k < n; ++k) {
    const SideRecord& side = g.sides[order[k]];
    // Equal scores share a rank and the next lower one skips ahead: 50, 50, 30 give ranks 0, 0, 2.
    if (k > 0 && side.score != g.sides[order[k - 1]].score) rank = k;
    const int32_t points = kPointsByRank[row][rank];
    for (int32_t m = 0; m < side.member_count && m < kMaxPlayerSlots; ++m) {
      const int32_t s = side.member_slots[m];
      if (s < 0 || s >= kMaxPlayerSlots) continue;
      const PlayerSlot& slot = g.slots[s];
      join_slot_record_result(slot.controller_a, rank, points);
      // Without this test a slot with one controller in both places would add its points to the
      // total twice.
      if (slot.controller_b != slot.controller_a) {
        join_slot_record_result(slot.controller_b, rank, points);
      }
    }
  }
}

}  // namespace title
