/*
 * Finds what shots met during the frame and carries out the result. For each live shot the gate
 * test runs before the swept test, because a bounce moves the end of the segment that the sweep
 * then follows. The sweep picks one entity, tells it according to the hit mode and leaves the
 * shot's own fate to on_hit(). Both tests need the segment start stored by Bullet::update() and
 * positions that are final for the frame. The near queries read the bullet grid and change
 * nothing.
 */
#include "objects/player/bullet_hits.h"

#include <algorithm>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "objects/actor_math.h"
#include "objects/player/bullet.h"
#include "objects/cell_walk.h"
#include "objects/cue_throttle.h"
#include "objects/type_ids.h"
#include "objects/game_state.h"
#include "objects/entity.h"
#include "objects/enemies/gate_post.h"

namespace title {

namespace {

// The swept square reaches every entity whose circle can touch the segment.
constexpr float step_search_margin = entity_radius_bound;
static_assert(step_search_margin >= entity_radius_bound);

AlternatingCue gate_cue{kCueGateBounceA, kCueGateBounceB};

// The sign tells on which side of q the vector p lies; bullet_gate_test relies on it to detect a
// crossing.
float Cross(float px, float py, float qx, float qy) { return px * qy - py * qx; }

// What a struck entity is told: the specified table for player shots; an enemy shot that strikes
// a player always hits it, whatever the mode, so Shooters stay dangerous in every mode.
void TellStruck(Bullet& bullet, Entity& t) {
  if ((bullet.flags & kFlagEnemyShot) != 0 || game_state.hit_mode == 0) {
    t.hit({&bullet, bullet.owner(), kCauseProjectile});
    return;
  }
  // In this mode a shot whose owner is null or no player tells the entity nothing, yet bullet_step
  // still calls on_hit, so the shot can be consumed without effect.
  if (game_state.hit_mode == 1) {
    GameObject* owner = bullet.owner();
    if (owner != nullptr && owner->type_id == kTypePlayer) t.credited_hit(owner);
  } else if (game_state.hit_mode == 2) {
    t.impact(&bullet);
  }
}

}  // namespace

void bullets_update_all() {
  ObjectList& list = object_lists[kListBullets];
  // The next node is read after the tests, so nothing they call may unlink or free this shot at
  // once; on_hit() goes through object_defer_delete.
  for (ListNode* n = list.next; n != &list; n = n->next) {
    Bullet& b = *static_cast<Bullet*>(n->owner);
    if (b.dead()) continue;
    bullet_gate_test(b);
    bullet_step(b);
  }
}

void bullet_step(Bullet& bullet) {
  const float p0x = bullet.prev_x, p0y = bullet.prev_y;
  const float dx = bullet.position.x - p0x;
  const float dy = bullet.position.y - p0y;
  const float len = std::sqrt(dx * dx + dy * dy);
  // The negated comparison also turns away a NaN length.
  if (!(len > 0.0f)) return;  // no direction: nothing is met
  const float ex = dx / len, ey = dy / len;
  const float mx = p0x + step_mid_factor * dx;
  const float my = p0y + step_mid_factor * dy;
  // Half the segment's length covers both ends from its midpoint; the radii widen the square to
  // entities beside it. A length of 20 and a shot radius of 4 give 14 plus the margin.
  const float w = len * step_mid_factor + bullet.radius + step_search_margin;
  const bool enemy_shot = (bullet.flags & kFlagEnemyShot) != 0;
  Entity* struck = nullptr;
  Point2 at{0.0f, 0.0f};
  // Returning true accepts the entity and ends the walk, so the winner is the first in walk order,
  // which need not be the nearest to the segment's start.
  cell_walk(entity_cell_grid, mx - w, my - w, mx + w, my + w, [&](void* m) {
    Entity& t = *static_cast<Entity*>(m);
    if ((t.flags & (kFlagDead | kFlagAppearing | 0x20000u)) != 0) return false;
    if (&t == bullet.owner()) return false;
    if ((t.flags & (enemy_shot ? kFlagPlayer : kFlagHarmful)) == 0) return false;
    // Closest point of the segment to the entity. From (0, 0) to (10, 0) with an entity at (13,
    // 4), the projection 13 is clamped to 10 and the squared distance is 9 + 16 = 25. The reach
    // must then exceed 5, as exact touching is no hit.
    const float along = std::clamp((t.position.x - p0x) * ex + (t.position.y - p0y) * ey, 0.0f,
                                   len);
    const Point2 c{p0x + along * ex, p0y + along * ey};
    const float cx = c.x - t.position.x, cy = c.y - t.position.y;
    const float reach = t.radius + bullet.radius;
    if (!(cx * cx + cy * cy < reach * reach)) return false;
    struck = &t;
    at = c;
    return true;
  });
  if (struck == nullptr) return;
  // Moved back to the contact point before anyone is told, since on_hit() derives a shell's normal
  // from this position.
  bullet.position = at;
  TellStruck(bullet, *struck);
  bullet.on_hit(*struck);
}

void bullet_gate_test(Bullet& bullet) {
  ObjectList& posts = object_lists[kListGatePosts];
  for (ListNode* n = posts.next; n != &posts; n = n->next) {
    GatePost& a = *static_cast<GatePost*>(n->owner);
    // A pair is handled once, through its leader; without a partner there is no beam.
    if ((a.flags & (kFlagDead | kFlagAppearing)) != 0 || a.is_leader == 0 || a.partner == nullptr) {
      continue;
    }
    const GatePost& b = *a.partner;
    const Point2 a1 = a.position;
    const float bx = b.position.x - a1.x, by = b.position.y - a1.y;
    const float b0x = b.previous_position.x - a.previous_position.x;
    const float b0y = b.previous_position.y - a.previous_position.y;
    if (bx * bx + by * by < 1.0f || b0x * b0x + b0y * b0y < 1.0f) continue;  // posts too close
    const float p0x = bullet.prev_x, p0y = bullet.prev_y;
    const float dx = bullet.position.x - p0x, dy = bullet.position.y - p0y;
    // The start is measured against the beam's previous place and the end against its present one,
    // so the beam's own movement counts too.
    const float s0 = Cross(p0x - a.previous_position.x, p0y - a.previous_position.y, b0x, b0y);
    const float s1 = Cross(bullet.position.x - a1.x, bullet.position.y - a1.y, bx, by);
    if ((s0 < 0.0f) == (s1 < 0.0f)) continue;  // still on one side
    // Zero when the path is parallel to the beam or the shot did not move; there is no single
    // crossing point then.
    const float denom = Cross(bx, by, dx, dy);
    if (denom == 0.0f) continue;
    // Fraction along the beam, 0 at this post and 1 at its partner. For a beam from (0, 0) to (0,
    // 10) and a shot going from (-5, 4) to (5, 4), u is -40 / -100 = 0.4. The normal is turned to
    // (-1, 0), and the shot ends at (-4, 4), on the side it came from.
    const float u = Cross(p0x - a1.x, p0y - a1.y, dx, dy) / denom;
    if (!(u >= 0.0f && u <= 1.0f)) continue;
    const float blen = std::sqrt(bx * bx + by * by);
    Point2 nrm{by / blen, -bx / blen};
    if (s0 < 0.0f) nrm = {-nrm.x, -nrm.y};
    bullet.position = {a1.x + u * bx + nrm.x * gate_push_out,
                       a1.y + u * by + nrm.y * gate_push_out};
    velocity_reflect(bullet.velocity, nrm);
    bullet.angle = static_cast<float>(std::atan2(static_cast<double>(bullet.velocity.y),
                                                 static_cast<double>(bullet.velocity.x)));
    a.beam_flash = 1.0f;
    // Undoes a wall contact, so the next update() does not burst the shot.
    bullet.spent = 0;
    ++bullet.gate_bounces;
    gate_cue.play();
    // One bounce per call; the new position is not tested against further beams.
    return;
  }
}

Bullet* bullet_find_near_except(const Point2& p, const Bullet* except, float radius) {
  Bullet* best = nullptr;
  float best_score = 0.0f;
  const float w2 = threat_weight * threat_weight;
  cell_walk(bullet_cell_grid, p.x - radius, p.y - radius, p.x + radius, p.y + radius,
            [&](void* m) {
              Bullet& b = *static_cast<Bullet*>(m);
              if (&b == except || (b.flags & (kFlagDead | kFlagEnemyShot)) != 0) return false;
              const float qx = p.x - b.position.x, qy = p.y - b.position.y;
              const float d2 = qx * qx + qy * qy;
              if (!(d2 <= radius * radius)) return false;
              float score = 0.0f;  // a shot at the point is the most threatening
              if (d2 > 0.0f) {
                const float v2 = b.velocity.x * b.velocity.x + b.velocity.y * b.velocity.y;
                float cos_theta = 0.0f;  // a shot at rest flies at nothing
                if (v2 > 0.0f) {
                  cos_theta = (b.velocity.x * qx + b.velocity.y * qy) /
                              (std::sqrt(v2) * std::sqrt(d2));
                }
                // Lower means more threatening. The factor is 0.5 for a shot flying straight at
                // the point, 0.75 for one crossing and 1 for one flying away. A head-on shot at
                // distance 10 scores 50 and beats a departing one at distance 8, which scores 64.
                // On a tie the earlier in walk order stays.
                score = d2 * (1.0f - (1.0f + cos_theta) * w2);
              }
              if (best == nullptr || score < best_score) {
                best = &b;
                best_score = score;
              }
              return false;
            });
  return best;
}

Bullet* bullet_find_near(const Point2& point, float radius) {
  return bullet_find_near_except(point, nullptr, radius);
}

}  // namespace title
