// The join page's group: the slot table and the page state, the queries over them, and the
// normalisation that keeps layout, pairs, teams and roles consistent with who has joined.
#include "frontend/pages/join_page.h"

namespace title {

JoinPageState join_page_state = {};

const int32_t team_layout_table[kJoinLayoutCount][kJoinSlotCount] = {
    {0, 1, 2, 3},
    {0, 0, 1, 1},
    {0, 1, 0, 1},
    {0, 1, 1, 0},
};

namespace {

// Teams that can hold a pair (roles exist for these only).
constexpr int32_t kPairTeams = 2;

bool ValidTeam(int32_t team) { return team >= 0 && team < kJoinSlotCount; }

// Distinct teams among the joined slots if every slot had the team of `teams`.
int32_t CountTeams(const int32_t* teams) {
  bool seen[kJoinSlotCount] = {};
  int32_t n = 0;
  for (int32_t i = 0; i < kJoinSlotCount; ++i) {
    if (join_slots[i].joined == 0 || !ValidTeam(teams[i]) || seen[teams[i]]) continue;
    seen[teams[i]] = true;
    ++n;
  }
  return n;
}

void CopyLayoutTeams(int32_t layout) {
  for (int32_t i = 0; i < kJoinSlotCount; ++i) join_slots[i].team = team_layout_table[layout][i];
}

}  // namespace

void join_page_reset(int32_t owner_pad) {
  const int32_t owner = owner_pad < 0 ? 0 : owner_pad > 3 ? 3 : owner_pad;
  for (int32_t i = 0; i < kJoinSlotCount; ++i) join_slots[i] = JoinSlot{0, i, 0, 0, 0, 0, 0, 0};
  join_page_state.pairs_on = 0;
  join_page_state.team_layout = 0;
  join_page_state.role_swap_team0 = 0;
  join_page_state.role_swap_team1 = 0;
  join_slots[owner].joined = 1;
}

int32_t join_count_joined() {
  int32_t n = 0;
  for (const JoinSlot& s : join_slots) n += s.joined != 0 ? 1 : 0;
  return n;
}

int32_t join_count_teams() {
  int32_t teams[kJoinSlotCount];
  for (int32_t i = 0; i < kJoinSlotCount; ++i) teams[i] = join_slots[i].team;
  return CountTeams(teams);
}

int32_t join_partner_of(int32_t slot) {
  if (join_page_state.pairs_on == 0 || slot < 0 || slot >= kJoinSlotCount) return -1;
  int32_t partner = -1;
  for (int32_t j = 0; j < kJoinSlotCount; ++j) {
    if (j == slot || join_slots[j].joined == 0 || join_slots[j].team != join_slots[slot].team) {
      continue;
    }
    if (partner != -1) return -2;
    partner = j;
  }
  return partner;
}

int32_t join_pair_first(int32_t slot) {
  const int32_t p = join_partner_of(slot);
  if (p < 0) return p;
  return p < slot ? p : slot;
}

int32_t join_item_group(int32_t index) {
  if (index >= kJoinFirstPairsItem) return kJoinGroupPairs;
  if (index >= kJoinFirstLayoutItem) return kJoinGroupLayout;
  return index % kJoinColumns < 3 ? kJoinGroupCompetitive : kJoinGroupCooperative;
}

int32_t join_find_shared_layout() {
  for (int32_t t = 1; t < kJoinLayoutCount; ++t) {
    if (CountTeams(team_layout_table[t]) == 1) return t;
  }
  return 0;
}

void join_teams_normalise() {
  JoinPageState& p = join_page_state;
  const int32_t n = join_count_joined();
  if (n <= 1) {
    p.pairs_on = 0;
    p.team_layout = 0;
  } else if (n == 2) {
    // Two players keep a layout only while it puts them together and they play it as a pair.
    if (p.team_layout == 0 || (p.team_layout > 0 && join_count_teams() != 1)) {
      p.pairs_on = 0;
      p.team_layout = 0;
    } else if (p.pairs_on == 0) {
      p.team_layout = 0;
    }
  } else if (p.team_layout == 0 && p.pairs_on != 0) {
    p.team_layout = 1;
  }
  // A layout outside the table (only a fault elsewhere could leave one) counts as no layout.
  if (p.team_layout < 0 || p.team_layout >= kJoinLayoutCount) p.team_layout = 0;
  CopyLayoutTeams(p.team_layout);
  for (JoinSlot& s : join_slots) s.role = 0;

  int32_t members[kPairTeams][2] = {{-1, -1}, {-1, -1}};
  int32_t count[kPairTeams] = {};
  for (int32_t i = 0; i < kJoinSlotCount; ++i) {
    const int32_t t = join_slots[i].team;
    if (join_slots[i].joined == 0 || t < 0 || t >= kPairTeams) continue;
    if (count[t] < 2) members[t][count[t]] = i;
    ++count[t];
  }
  if (p.pairs_on != 1) return;
  const uint8_t swapped[kPairTeams] = {p.role_swap_team0, p.role_swap_team1};
  for (int32_t t = 0; t < kPairTeams; ++t) {
    if (count[t] != 2) continue;  // a team of three is too large to be a pair
    const int32_t first_role = swapped[t] != 0 ? 2 : 1;
    join_slots[members[t][0]].role = first_role;
    join_slots[members[t][1]].role = 3 - first_role;
  }
}

}  // namespace title
