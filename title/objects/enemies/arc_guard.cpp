/*
 * Steers a shielded enemy and decides which strikes get past its shield. Each update turns the
 * facing through a damped spin, adds a pull toward the nearest living player and a thrust to the
 * velocity, then damps the result. A strike is judged from the source's position and velocity
 * against the facing the last update left. The outline table is shared by all instances, and the
 * first constructor fills in its arc.
 */
#include "objects/enemies/arc_guard.h"

#include <cmath>
#include <numbers>

#include "foundation/random.h"
#include "objects/enemies/knock_push.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"

namespace title {

TunableVec4 arc_guard_colour;
TunableFloat arc_guard_aim_offset;
TunableFloat arc_guard_turn_gain;
TunableFloat arc_guard_spin_damping;
TunableFloat arc_guard_approach;
TunableFloat arc_guard_thrust;
TunableFloat arc_guard_damping;
TunableFloat arc_guard_push;

// The body, an arrow along the facing with a small inner triangle; the arc follows.
Point2 arc_guard_outline[kArcGuardOutlinePoints] = {
    {14.0f, 0.0f},  {4.0f, 8.0f},  {4.0f, 8.0f},   {-6.0f, 6.0f},  {-6.0f, 6.0f},  {-6.0f, -6.0f},
    {-6.0f, -6.0f}, {4.0f, -8.0f}, {4.0f, -8.0f},  {14.0f, 0.0f},  {6.0f, 0.0f},   {-2.0f, 3.0f},
    {-2.0f, 3.0f},  {-2.0f, -3.0f}, {-2.0f, -3.0f}, {6.0f, 0.0f},
};
uint8_t arc_guard_outline_built = 0;
float arc_guard_turn_range = std::numbers::pi_v<float>;

namespace {

// The angle of vertex j is (j x 1.5 / 24 + 0.25) x pi: vertex 0 lies at 0.25 pi, vertex 12 at pi,
// straight behind, and vertex 24 at 1.75 pi, which leaves a quarter turn open about the facing.
Point2 ArcVertex(int32_t j) {
  const float theta =
      (static_cast<float>(j) * arc_guard_arc_step * arc_guard_arc_unit + arc_guard_arc_start) *
      arc_guard_turn_range;
  return {arc_guard_outline_radius * static_cast<float>(std::cos(static_cast<double>(theta))),
          arc_guard_outline_radius * static_cast<float>(std::sin(static_cast<double>(theta)))};
}

// Points go in pairs, one pair a segment, so each inner vertex is stored twice: as one segment's
// end and the next one's start. (64 - 16) / 2 gives 24 segments in entries 16 to 63.
void BuildArc() {
  constexpr int32_t kSegments = (kArcGuardOutlinePoints - kArcGuardBodyPoints) / 2;
  for (int32_t i = 0; i < kSegments; ++i) {
    arc_guard_outline[kArcGuardBodyPoints + 2 * i] = ArcVertex(i);
    arc_guard_outline[kArcGuardBodyPoints + 2 * i + 1] = ArcVertex(i + 1);
  }
}

}  // namespace

GameObject* arc_guard_construct(const Point2& position) { return world_alloc<ArcGuard>(position); }

ArcGuard::ArcGuard(const Point2& position_in)
    : Entity(position_in, kTypeArcGuard, kArcGuardShapeName) {
  flags |= kFlagEnemyStart;
  radius = arc_guard_radius;
  size = {arc_guard_size, arc_guard_size};
  // Two words are taken from game_rng, the facing first and then the side; another draw between
  // them would change the side and whatever is drawn afterwards.
  angle = (static_cast<float>(rng_next_u32(game_rng)) * k_rng_signed_unit - 1.0f) *
          arc_guard_angle_span;
  enemy_colour_refresh(*this, arc_guard_colour);
  if (arc_guard_outline_built == 0) {
    BuildArc();
    arc_guard_outline_built = 1;
  }
  turn_sign = (rng_next_u32(game_rng) & 1u) == 0 ? arc_guard_side_flip : 1.0f;
  outline_count = kArcGuardOutlinePoints;
  outline = arc_guard_outline;
  object_mark_counted(*this);
}

void ArcGuard::update() {
  enemy_colour_refresh(*this, arc_guard_colour);
  if (const GameObject* p = player_nearest_alive(*this)) {
    const float o = turn_sign * tunable_read(arc_guard_aim_offset) * arc_guard_angle_span;
    const float aim = p->angle + o;
    const float delta = angle_reduce(aim - angle);
    // The gain is added before the damping, so under a constant error e and a damping d below 1
    // the spin tends to e x gain x d / (1 - d): gain 0.01 and d 0.9 give 0.09 e.
    spin = (spin + delta * tunable_read(arc_guard_turn_gain)) * tunable_read(arc_guard_spin_damping);
    angle = angle_reduce(angle + spin);
    const float dx = p->position.x - position.x, dy = p->position.y - position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // Within 40 units the pull stops while the thrust below goes on; the test also keeps a zero
    // distance out of the division.
    if (dist > arc_guard_near_distance) {
      const float approach = tunable_read(arc_guard_approach);
      velocity.x += dx / dist * approach;
      velocity.y += dy / dist * approach;
    }
    const double theta = static_cast<double>(angle + o);
    const float thrust = tunable_read(arc_guard_thrust);
    velocity.x += static_cast<float>(std::cos(theta)) * thrust;
    velocity.y += static_cast<float>(std::sin(theta)) * thrust;
  }
  // Applies without a living player too: the velocity is then merely scaled, while spin and angle
  // keep their values.
  const float damping = tunable_read(arc_guard_damping);
  velocity.x *= damping;
  velocity.y *= damping;
  entity_separate_same_type(*this, radius, 1.0f);
}

void ArcGuard::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

bool arc_guard_front_hit(const ArcGuard& guard, const Point2& source_position,
                         const Point2& source_velocity) {
  const double dir = std::atan2(static_cast<double>(source_position.y - guard.position.y),
                                static_cast<double>(source_position.x - guard.position.x));
  const float delta = std::fabs(angle_reduce_double(static_cast<double>(guard.angle) - dir));
  // The negated less-than refuses a NaN difference as well. With facing 0, a source at offset (30,
  // 10) lies at 0.32 radians, inside 0.6; one at (10, 10) lies at 0.79, outside.
  if (!(delta < arc_guard_arc)) return false;
  const double a = guard.angle;
  // Projects the source's velocity on the facing, not on the line between the two; a source at
  // rest gives 0 and so is no front hit.
  return static_cast<float>(std::cos(a)) * source_velocity.x +
             static_cast<float>(std::sin(a)) * source_velocity.y <
         0.0f;
}

void ArcGuard::hit(const KillInfo& info) {
  const GameObject* s = info.source;
  if (s == nullptr) return;  // nothing struck it: no side to judge, nothing to push with
  if (arc_guard_front_hit(*this, s->position, s->velocity)) {
    object_send_message(*this, info);
    return;
  }
  const Point2 push = knock_push(position, s->position, s->velocity, arc_guard_push_turn);
  const float factor = tunable_read(arc_guard_push);
  velocity.x += factor * push.x;
  velocity.y += factor * push.y;
}

}  // namespace title
