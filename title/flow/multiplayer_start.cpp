// The set-up of a game started from the join page: the chosen mode's rules, one controller per
// joined pad, teams in order of first appearance, shared ships for the role 1 + role 2 pairs.
#include <algorithm>

#include "flow/join_records.h"
#include "flow/flow_constants.h"
#include "objects/game_log.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// What one join-page team contributes; multiplayer_start indexes these by team number, and a
// side_number of -1 means no member has been seen yet.
struct Team {
  int32_t side_number = -1;  // order of first appearance
  int32_t member_count = 0;
  int32_t members[kMaxControllers] = {};  // controller indices, in join-slot order
  int32_t role_count[3] = {};             // members with role 0, 1 and 2
};

// Must pass before the slot is counted, because team and role are used directly as indices into
// teams and role_count.
bool JoinSlotUsable(int32_t i, const JoinSlot& j) {
  if (j.team < 0 || j.team > 3 || j.role < 0 || j.role > 2) {
    TITLE_LOG_WARN(game_log_category(),
                   "multiplayer set-up: join slot %d has team %d, role %d (team 0..3, role 0..2): "
                   "left out",
                   i, j.team, j.role);
    return false;
  }
  return true;
}

// One ship starts at the centre, two side by side, more on the corners of a square: slot 2 of 3
// gets {q, p}.
Point2 StartPosition(int32_t slot, int32_t slot_count) {
  const float p = kStartOffsetP;
  const float q = kStartOffsetQ;
  if (slot_count <= 1) return {kOrigin, kOrigin};
  if (slot_count == 2) return slot == 0 ? Point2{q, kOrigin} : Point2{p, kOrigin};
  const Point2 square[4] = {{q, q}, {p, q}, {q, p}, {p, p}};
  return square[slot & 3];
}

}  // namespace

void multiplayer_start() {
  GameState& g = game_state;
  g.multiplayer = 1;
  // Runs first because the single-player starts lay out one controller, one slot and one side,
  // which the code below replaces. A refused entry leaves the reset's rules in force.
  mode_start_for_entry(selected_game_entry);

  Team teams[4];
  int32_t team_count = 0;
  g.controller_count = 0;
  for (int32_t i = 0; i < kJoinSlotCount; ++i) {
    const JoinSlot& j = join_slots[i];
    if (j.joined == 0 || !JoinSlotUsable(i, j)) continue;
    const int32_t c = g.controller_count++;
    g.controller_table[c] = {i, -1};
    Team& t = teams[j.team];
    // Sides are numbered as teams appear: pads with teams 2, 0, 2 make team 2 side 0 and team 0
    // side 1, so team_count ends at 2.
    if (t.side_number < 0) t.side_number = team_count++;
    t.members[t.member_count++] = c;
    ++t.role_count[j.role];
  }

  // Slots by team number, then join-slot order within the team.
  g.slot_count = 0;
  // Slots follow the team number instead: in that example team 0's ship is slot 0, though it plays
  // for side 1.
  for (Team& t : teams) {
    if (t.member_count == 0) continue;
    // Needs exactly one of each role and nobody else; a team of three with roles 1, 2 and 0 gets
    // three ships.
    const bool shared = t.member_count == 2 && t.role_count[1] == 1 && t.role_count[2] == 1;
    if (shared) {
      int32_t a = t.members[0];
      int32_t b = t.members[1];
      // controller_a must be the role 1 pad, but members are in pad order, so the role 2 pad may
      // come first.
      if (join_slots[g.controller_table[a].pad].role != 1) std::swap(a, b);
      PlayerSlot& slot = g.slots[g.slot_count];
      slot.controller_a = a;
      slot.controller_b = b;
      g.controller_table[a].controller_slot = g.slot_count;
      g.controller_table[b].controller_slot = g.slot_count;
      ++g.slot_count;
      continue;
    }
    for (int32_t m = 0; m < t.member_count; ++m) {
      PlayerSlot& slot = g.slots[g.slot_count];
      slot.controller_a = slot.controller_b = t.members[m];
      g.controller_table[t.members[m]].controller_slot = g.slot_count;
      ++g.slot_count;
    }
  }

  // A second pass, since StartPosition needs the final slot count.
  for (int32_t s = 0; s < g.slot_count; ++s) {
    PlayerSlot& slot = g.slots[s];
    // A shared ship takes the lower pad's number; both pads are in one team, so side and tag come
    // out the same from either.
    const int32_t pad = std::min(g.controller_table[slot.controller_a].pad,
                                 g.controller_table[slot.controller_b].pad);
    const JoinSlot& j = join_slots[pad];
    slot.player_number = pad;
    slot.side = competitive != 0 ? teams[j.team].side_number : 0;
    slot.player_tag = j.team + 1;
    slot.rest_position = StartPosition(s, g.slot_count);
  }

  g.side_count = competitive != 0 ? team_count : 1;
  // These come after the mode start so that they override its bombs and respawn delay while its
  // lives and flag bits stay.
  g.default_bombs = 0;
  g.mode_flags |= 0x2;
  g.respawn_delay = g.game_mode == kGameModeStages ? kRespawnDelayScripted : kRespawnDelayMultiplayer;
}

}  // namespace title
