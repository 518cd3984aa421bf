#include "objects/enemies/attractor_field.h"

#include <cmath>

#include "objects/player/bullet.h"
#include "objects/cell_walk.h"
#include "objects/enemies/tail_segment.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/enemies/attractor.h"
#include "objects/cell_grids.h"

namespace title {

namespace {

float CapAt(float value, float cap) { return value > cap ? cap : value; }

// The pull's magnitude m and swirl s for an entity at `dist` (at least 1) by its kind; s < 0 for
// the kinds pulled straight in.
void PullOf(const GameObject& e, float dist, float& m, float& s) {
  s = -1.0f;
  if ((e.flags & kFlagPlayer) != 0) {
    m = CapAt(attractor_pull_reach / dist, attractor_pull_cap);
  } else if ((e.flags & kFlagHeavyPull) != 0) {
    const float w = CapAt(attractor_pull_reach / dist, attractor_pull_cap);
    m = w * attractor_heavy_pull_scale;
    s = w * attractor_heavy_swirl_factor;
  } else if (e.type_id == kTypeTailSegment) {
    m = CapAt(attractor_pull_reach / dist, attractor_segment_cap);
  } else {
    const float d2 = dist * dist;
    if (e.type_id == kTypeTailLeader) {
      m = CapAt(attractor_pull_leader / d2, attractor_pull_cap);
    } else if (e.type_id == kTypeSpinner) {
      m = CapAt(attractor_pull_spinner / d2, attractor_pull_cap);
    } else {
      m = CapAt(attractor_pull_other / d2, attractor_pull_other_cap);
    }
    s = attractor_swirl_scale * m;
  }
}

void PullEntity(Attractor& a, Entity& e) {
  if (&e == &a || (e.flags & (kFlagDead | kFlagAppearing | kFlagFieldExempt)) != 0) return;
  const float dx = a.position.x - e.position.x;
  const float dy = a.position.y - e.position.y;
  const float dist = std::sqrt(dx * dx + dy * dy);
  if (!(dist <= attractor_range)) return;  // also drops a member at a non-finite position
  if (dist < a.radius) {
    if ((e.flags & (kFlagHarmful | kFlagNeverSwallowed)) == kFlagHarmful) {
      if (a.mass <= tunable_read(attractor_mass_limit)) {
        e.kill(KillInfo{&a, &a, kCauseContact});
        a.swallowed += 1;
        a.flashed = 1;
        a.mass += 1;
      }
      return;
    }
  }
  // Whatever the radius (a start mass of 0 makes it smaller than 1), nothing nearer than 1 is
  // pulled: the terms below divide by the distance and its square.
  if (dist < attractor_pull_min_distance) return;
  const float inv = 1.0f / dist;
  const float ux = dx * inv;
  const float uy = dy * inv;
  float m = 0.0f;
  float s = 0.0f;
  PullOf(e, dist, m, s);
  float vx = ux;
  float vy = uy;
  if (s >= 0.0f) {
    // u turned a quarter turn; blend toward it by s and renormalise.
    const float px = uy;
    const float py = -ux;
    const float bx = ux + s * (px - ux);
    const float by = uy + s * (py - uy);
    const float len = std::sqrt(bx * bx + by * by);
    vx = bx / len;
    vy = by / len;
  }
  e.velocity.x += m * vx * attractor_impulse_scale;
  e.velocity.y += m * vy * attractor_impulse_scale;
}

void BendBullet(const Attractor& a, Bullet& b) {
  if ((b.flags & kFlagFieldExempt) != 0) return;
  const float dx = a.position.x - b.position.x;
  const float dy = a.position.y - b.position.y;
  const float dist = std::sqrt(dx * dx + dy * dy);
  if (dist < attractor_pull_min_distance || !(dist <= attractor_range)) return;
  const float inv = 1.0f / dist;
  float px = dy * inv;
  float py = -dx * inv;
  const float speed = std::sqrt(b.velocity.x * b.velocity.x + b.velocity.y * b.velocity.y);
  // A shot at rest has no direction to compare with: p stays as it is.
  if (speed >= attractor_bullet_rest_speed) {
    const float bx = b.velocity.x / speed;
    const float by = b.velocity.y / speed;
    if (px * bx + py * by < 0.0f) {
      px *= attractor_bullet_flip;
      py *= attractor_bullet_flip;
    }
  }
  const float k = attractor_bullet_bend * CapAt(attractor_bullet_near / dist, attractor_pull_cap);
  b.velocity.x += px * k * b.pull_factor;
  b.velocity.y += py * k * b.pull_factor;
}

}  // namespace

CellSpan attractor_cell_span(float centre, float reach) {
  return {cell_walk_index(centre - reach), cell_walk_index(centre + reach)};
}

void attractor_pull(Attractor& a) {
  const float x = a.position.x;
  const float y = a.position.y;
  const float r = attractor_range;
  cell_walk(entity_cell_grid, x - r, y - r, x + r, y + r, [&](void* member) {
    PullEntity(a, *static_cast<Entity*>(member));
    return false;
  });
  cell_walk(bullet_cell_grid, x - r, y - r, x + r, y + r, [&](void* member) {
    BendBullet(a, *static_cast<Bullet*>(member));
    return false;
  });
}

void attractor_repel(Attractor& a) {
  const ObjectList& all = object_lists[kListAllObjects];
  for (const ListNode* n = all.next; n->owner != nullptr; n = n->next) {
    GameObject& o = *n->owner;
    if (&o == &a || (o.flags & (kFlagDead | kFlagPushExempt | kFlagFieldExempt)) != 0) continue;
    if (o.type_id == kTypeTailSegment) continue;
    const float dx = a.position.x - o.position.x;
    const float dy = a.position.y - o.position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (!(dist <= attractor_range)) continue;
    if (dist < attractor_push_min_distance) {
      // On the centre there is no direction away: full strength along +x, no random draw.
      o.velocity.x += attractor_impulse_scale;
      continue;
    }
    const float f = attractor_impulse_scale * CapAt(attractor_push_near / dist, 1.0f);
    o.velocity.x -= dx / dist * f;
    o.velocity.y -= dy / dist * f;
  }
  a.repelled = 1;
}

}  // namespace title
