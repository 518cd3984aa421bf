// The per-frame pass over the pickups: homing on the nearest player in reach, and collection.
#include <cmath>

#include "objects/capture_zone_queries.h"
#include "objects/pickup.h"

namespace title {

namespace {

constexpr int32_t kMaxCandidates = 4;

float Distance2(const GameObject& a, const GameObject& b) {
  const float dx = a.position.x - b.position.x;
  const float dy = a.position.y - b.position.y;
  return dx * dx + dy * dy;
}

}  // namespace

void pickups_update() {
  // Gathered once per call, so the capture-zone test is not repeated for each pickup. Only pickups
  // without a live locked player search this array.
  PlayerBase* candidates[kMaxCandidates];
  int32_t count = 0;
  ObjectList& players = object_lists[kListPlayers];
  for (ListNode* n = players.next; n->owner != nullptr && count < kMaxCandidates; n = n->next) {
    PlayerBase* p = as_player(n->owner);
    if (p == nullptr || p->dead() || capture_zone_contains(p->position, p->radius) != 0) continue;
    candidates[count++] = p;
  }

  ObjectList& pickups = object_lists[kListPickups];
  // `collect` only queues the deletion, so the walk can still step on from a collected pickup's
  // node.
  for (ListNode* n = pickups.next; n->owner != nullptr; n = n->next) {
    auto& pickup = static_cast<Pickup&>(*n->owner);
    if (pickup.dead()) continue;

    PlayerBase* chosen = nullptr;
    float d2 = 0.0f;
    if (pickup.target != nullptr) {
      PlayerBase* locked = as_player(pickup.target);
      if (locked != nullptr && !locked->dead()) {
        // Stays locked (even inside a capture zone); the distance is the locked player's.
        chosen = locked;
        d2 = Distance2(*locked, pickup);
      } else {
        // Not a player, or a dead one: it must never be credited. Search again.
        pickup.target = nullptr;
      }
    }
    if (chosen == nullptr) {
      for (int32_t i = 0; i < count; ++i) {
        PlayerBase& p = *candidates[i];
        float reach = p.radius + pickup.radius + pickup_attract_range.value;
        if (p.magnet_time > 0.0f) reach *= pickup_reach_boost;
        const float pd2 = Distance2(p, pickup);
        if (!(pd2 < reach * reach)) continue;
        // The strict comparison gives a tie to the player earlier in the list.
        if (chosen == nullptr || pd2 < d2) {
          chosen = &p;
          d2 = pd2;
        }
      }
      if (chosen == nullptr) continue;
    }

    // Besides locking the pickup to this player for later passes, a target stops it from expiring
    // in `Pickup::update`.
    pickup.target = chosen;
    const float touch = chosen->radius + pickup.radius;
    // Testing for touch first also protects the division below: whatever gets past it is at least
    // the sum of the radii away, so d is not zero.
    if (touch * touch > d2) {
      pickup.collect(*chosen);
      continue;
    }
    const float d = std::sqrt(d2);
    const float dx = chosen->position.x - pickup.position.x;
    const float dy = chosen->position.y - pickup.position.y;
    // From rest, toward a still player, the speed becomes 30, 57, then 81.3. Above 120 the damping
    // in `Pickup::update` takes a further tenth each frame, so the speed after each pull settles
    // near 158 instead of 300.
    pickup.velocity.x = pickup.velocity.x * pickup_pull_damping + dx / d * pickup_pull_accel;
    pickup.velocity.y = pickup.velocity.y * pickup_pull_damping + dy / d * pickup_pull_accel;
  }
}

}  // namespace title
