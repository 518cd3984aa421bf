/*
 * Steers an enemy by adding velocity in each update: first a push away from a nearby shot, then a
 * pull toward the target with a sideways weave, and last the damping. All of this needs a target;
 * without one the velocity is left as it is, undamped, while roll and separation go on. The dodge
 * is worked out by two functions that read no object state, one for the geometry and one that
 * turns the threat into a strength.
 */
#include "objects/enemies/dodger.h"

#include <cmath>

#include "foundation/random.h"
#include "objects/player/bullet.h"
#include "objects/player/bullet_hits.h"
#include "objects/type_ids.h"
#include "objects/player_queries.h"
#include "foundation/frame_clock.h"

namespace title {

TunableVec4 dodger_colour;

// An arrowhead inside a square.
const Point2 dodger_outline[kDodgerOutlinePoints] = {
    {-12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, 12.0f},
    {12.0f, 12.0f},   {-12.0f, 12.0f}, {-12.0f, 12.0f}, {-12.0f, -12.0f},
    {-6.0f, -6.0f},   {8.0f, 0.0f},    {8.0f, 0.0f},    {-6.0f, 6.0f},
    {-6.0f, 6.0f},    {-2.0f, 0.0f},   {-2.0f, 0.0f},   {-6.0f, -6.0f},
};

// The strength jumps at both bounds: 0.5 gives 0, just above it about 0.71, 0.8 gives about 0.89,
// just above that nearly 1, and a threat of 1 gives 0.8.
float dodger_strength(float threat) {
  if (threat > dodger_threat_high) return 1.0f - (threat - dodger_threat_high) * dodger_threat_falloff;
  const double f = threat;
  if (f > static_cast<double>(dodger_threat_low)) return static_cast<float>(std::sqrt(f));
  return 0.0f;
}

DodgeAnswer dodger_dodge_for(const Point2& position, const Point2& shot_position,
                             const Point2& shot_velocity) {
  const float speed = std::sqrt(shot_velocity.x * shot_velocity.x +
                                shot_velocity.y * shot_velocity.y);
  // A shot at rest flies nowhere: it scores as flying across (u.n = 0).
  const bool at_rest = !(speed >= dodger_min_length);
  const Point2 u = at_rest ? Point2{0.0f, 0.0f}
                           : Point2{shot_velocity.x / speed, shot_velocity.y / speed};
  // This points from the shot to the Dodger, so the push is straight away from the shot. A shot
  // heading 60 degrees off that line has u.n = 0.5, threat 0.75 and strength about 0.87.
  const Point2 e{position.x - shot_position.x, position.y - shot_position.y};
  const float dist = std::sqrt(e.x * e.x + e.y * e.y);
  Point2 n;
  float un;
  if (dist >= dodger_min_length) {
    n = {e.x / dist, e.y / dist};
    un = u.x * n.x + u.y * n.y;
  } else if (!at_rest) {
    // On the centre: the shot is as threatening as can be; step across its path.
    n = {-u.y, u.x};
    un = 1.0f;
  } else {
    return {{0.0f, 0.0f}, 0.0f};
  }
  const float threat = dodger_threat_scale * (1.0f + un);
  return {n, dodger_strength(threat)};
}

Dodger::Dodger(const Point2& position_in) : Entity(position_in, kTypeDodger, kDodgerShapeName) {
  flags |= kFlagEnemyStart;
  radius = dodger_radius;
  enemy_colour_refresh(*this, dodger_colour);
  outline_count = kDodgerOutlinePoints;
  outline = dodger_outline;
  object_mark_counted(*this);
}

void Dodger::update() {
  enemy_colour_refresh(*this, dodger_colour);
  if (const GameObject* t = player_pick_target(*this)) {
    if (const Bullet* b = bullet_find_near(position, dodger_scan_radius)) {
      const DodgeAnswer dodge = dodger_dodge_for(position, b->position, b->velocity);
      velocity.x += dodger_dodge_accel * dodge.strength * dodge.direction.x;
      velocity.y += dodger_dodge_accel * dodge.strength * dodge.direction.y;
    }
    steer_timer -= frame_time;
    // The timer starts at 0, so the first update with a target draws an offset at once. Each
    // offset then lasts 0.6 to 1.2 s.
    if (!(steer_timer > 0.0f)) {
      steer_offset = rng_float_signed(game_rng, dodger_offset_range);
      const float u = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit;
      steer_timer = (u + 1.0f) * dodger_offset_interval;
    }
    const Point2 d{t->position.x - position.x, t->position.y - position.y};
    const float dist = std::sqrt(d.x * d.x + d.y * d.y);
    // Closer than this neither pull nor weave is added, which also keeps the division below away
    // from a zero distance.
    if (dist > dodger_near_distance) {
      const Point2 m{d.x / dist, d.y / dist};
      velocity.x += dodger_accel * m.x;
      velocity.y += dodger_accel * m.y;
      // (m.y, -m.x) is the line to the target turned a quarter turn, so the weave adds nothing
      // toward or away from it.
      velocity.x += steer_offset * m.y;
      velocity.y -= steer_offset * m.x;
    }
    // Damping caps the chase: with 12 added per update and 0.92 kept, the speed settles near 12 x
    // 0.92 / 0.08 = 138 units per second.
    velocity = {velocity.x * dodger_damping, velocity.y * dodger_damping};
  }
  const float moved = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y) * frame_time;
  // Doubling the distance moved quadruples the roll: 2 units turn it by 0.04, 4 units by 0.16.
  angle = std::fma(dodger_roll, moved * moved, angle);
  entity_separate_same_type(*this, radius, 1.0f);
}

void Dodger::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

}  // namespace title
