// The PowerUps' once-per-frame touch pass and what a touch does to the PowerUp and the side.
#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "objects/power_ups/power_up_hooks.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/object_calls.h"
#include "objects/object_draw.h"
#include "objects/player_queries.h"
#include "objects/power_ups/power_up.h"

namespace title {

namespace {

// The burst flies from the rim facing the player, or from the player when it stands on the
// centre (no direction to the rim).
Point2 BurstOrigin(const PowerUp& p, const PlayerBase& player) {
  const float dx = player.position.x - p.position.x;
  const float dy = player.position.y - p.position.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (!(d > appear_ring_base)) return player.position;
  const float k = p.radius * burst_rim_factor / d;
  return {p.position.x + dx * k, p.position.y + dy * k};
}

}  // namespace

void power_up_touch_pass() {
  ObjectList& list = object_lists[kListPowerUps];
  for (ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    auto& p = static_cast<PowerUp&>(*n->owner);
    if (p.dead()) continue;
    // A PowerUp that already took a player keeps homing on it, whatever the distance; a player
    // already dying is given up (its deletion would clear the target next frame anyway).
    PlayerBase* candidate = as_player(p.target);
    if (candidate != nullptr && candidate->dead()) candidate = nullptr;
    const bool held = candidate != nullptr;
    if (!held) {
      candidate = player_nearest_alive(p);
      if (candidate == nullptr) {
        p.target = nullptr;
        continue;
      }
    }
    const float dx = candidate->position.x - p.position.x;
    const float dy = candidate->position.y - p.position.y;
    const float d2 = dx * dx + dy * dy;
    const float r = p.radius + candidate->radius;
    const float reach = r + power_up_attract_range.value;
    if (!held && !(d2 < reach * reach)) continue;
    p.target = candidate;
    if (d2 < r * r) {
      p.touched(*candidate);
    } else {
      const float inv = 1.0f / std::sqrt(d2);
      p.velocity.x = p.velocity.x * power_up_pull_damping + dx * inv * power_up_pull_strength;
      p.velocity.y = p.velocity.y * power_up_pull_damping + dy * inv * power_up_pull_strength;
    }
  }
}

void PowerUp::touched(PlayerBase& player) {
  if (dead()) return;
  SideRecord& side = game_state.sides[player_record_index(player.side)];
  switch (kind) {
    case kPowerUpBomb:
      side.bombs += 1;
      side.bombs_flash = 1.0f;
      break;
    case kPowerUpLife:
      side.lives += 1;
      side.lives_flash = 1.0f;
      break;
    case kPowerUpEffect:
      power_up_apply(player, power_up_rank_of_player(player));
      break;
    default:
      break;
  }
  velocity = {0.0f, 0.0f};
  if (const auto* record = shape.resolve_as<const ShapeRef>()) {
    const Point2 origin = BurstOrigin(*this, player);
    Mat4 t;
    power_up_transform(t, *this);
    if (const auto* edges = record->shape.resolve_as<const Shape>()) {
      object_debris(t, edges, origin, player.velocity, colour);
    }
  }
  object_defer_delete(this);
}

}  // namespace title
