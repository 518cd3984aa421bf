/*
 * Answers questions about the players from the shared player list or the game state's slots as
 * they stand at the call; nothing is remembered between calls. The list queries share one walker
 * that stops when its test returns true, so searches for a best player return false throughout and
 * keep their choice in captured variables. The placement searches sample the players once, then
 * try random points against that sample.
 */
#include "objects/player_queries.h"

#include <cassert>

#include "objects/sides.h"
#include "world/arena.h"

namespace title {

namespace {

// Calls f(player) for every player of the list, in order, until f returns true.
template <class F>
PlayerBase* FirstPlayer(F f) {
  ObjectList& list = object_lists[kListPlayers];
  // A node with a null owner marks the end of the list, so the owner is tested, not the pointer.
  for (ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    assert(dynamic_cast<PlayerBase*>(n->owner) != nullptr && "only players join the player list");
    auto* p = static_cast<PlayerBase*>(n->owner);
    if (f(*p)) return p;
  }
  return nullptr;
}

constexpr int32_t kMaxSampled = 4;
constexpr int32_t kPlacementTries = 32;

struct SampledPlayers {
  Point2 at[kMaxSampled];
  int32_t count = 0;
};

SampledPlayers SamplePlayers() {
  SampledPlayers s;
  const ObjectList& list = object_lists[kListPlayers];
  for (const ListNode* n = list.next; n->owner != nullptr && s.count < kMaxSampled; n = n->next) {
    const GameObject* p = n->owner;
    if ((p->flags & kFlagDead) != 0) continue;
    // A player moving at 100 units per second along x is sampled 50 units ahead of where it
    // stands.
    s.at[s.count++] = {p->position.x + p->velocity.x * kPlayerLookAhead,
                       p->position.y + p->velocity.y * kPlayerLookAhead};
  }
  return s;
}

// The shared search: up to 32 candidates until `rejects` passes none of them; the last stays.
template <class Rejects>
void SearchAwayFromPlayers(Point2& out, Rejects rejects) {
  const SampledPlayers players = SamplePlayers();
  for (int32_t t = 0; t < kPlacementTries; ++t) {
    // Drawn before the count is checked, so out gets a point even with nobody to avoid.
    arena_random_point(out);
    if (players.count == 0) return;
    bool rejected = false;
    for (int32_t i = 0; i < players.count && !rejected; ++i) {
      const float dx = out.x - players.at[i].x;
      const float dy = out.y - players.at[i].y;
      rejected = rejects(dx * dx + dy * dy);
    }
    if (!rejected) return;
  }
}

}  // namespace

void arena_point_away_from_players(Point2& out, float clearance) {
  const float c2 = clearance * clearance;
  SearchAwayFromPlayers(out, [c2](float d2) { return c2 > d2; });
}

void arena_point_in_player_ring(Point2& out, float min, float max) {
  const float min2 = min * min;
  const float max2 = max * max;
  // The ring must hold for every sampled player at once: two samples more than twice max apart
  // leave no valid point, and the last try stands.
  SearchAwayFromPlayers(out, [min2, max2](float d2) { return min2 > d2 || d2 > max2; });
}

PlayerBase* player_pick_target(const GameObject& obj) {
  if (obj.target == nullptr) return player_nearest_alive(obj);
  return FirstPlayer([&](const PlayerBase& p) { return !p.dead() && &p != obj.target; });
}

PlayerBase* player_nearest_alive(const GameObject& obj) {
  PlayerBase* best = nullptr;
  float best_d2 = 0.0f;
  FirstPlayer([&](PlayerBase& p) {
    if (p.dead() || p.freeze_time > 0.0f || &p == &obj) return false;
    const float dx = obj.position.x - p.position.x;
    const float dy = obj.position.y - p.position.y;
    const float d2 = dx * dx + dy * dy;
    // The null test admits the first candidate, so the starting 0 in best_d2 is never compared.
    if (best == nullptr || d2 < best_d2) {
      best = &p;
      best_d2 = d2;
    }
    return false;
  });
  return best;
}

PlayerBase* player_find_highest() {
  PlayerBase* best = nullptr;
  float bound = lead_player_bound;
  FirstPlayer([&](PlayerBase& p) {
    // The bound drops to each accepted stamp: stamps 5, 3, 4 take the first, then the second, and
    // pass over the third.
    if (!p.dead() && bound > p.created_stamp) {
      best = &p;
      bound = p.created_stamp;
    }
    return false;
  });
  return best;
}

bool player_any_alive() {
  return FirstPlayer([](const PlayerBase& p) { return !p.dead(); }) != nullptr;
}

int32_t player_slots_all_dead() {
  const int32_t n = game_state.slot_count < kMaxPlayerSlots ? game_state.slot_count : kMaxPlayerSlots;
  for (int32_t i = 0; i < n; ++i) {
    const GameObject* p = game_state.slots[i].player;
    if (p != nullptr && !p->dead()) return 0;
  }
  return 1;
}

void player_mark_leader() {
  if (PlayerBase* leader = player_find_highest()) leader->shield_time = leader_shield_time;
}

}  // namespace title

namespace title {

int32_t player_team_number(const GameObject& player) {
  if ((player.flags & kFlagPlayer) == 0) return 0;
  const int32_t slot = static_cast<const PlayerBase&>(player).slot;
  return slot >= 0 && slot < kMaxPlayerSlots ? game_state.slots[slot].player_tag : 0;
}

}  // namespace title
