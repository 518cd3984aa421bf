/*
 * Drives an enemy in a straight line that changes at walls. The constructor picks a diagonal
 * heading, `update` thrusts along it, and `wall_contact` reflects the heading as well as the
 * velocity; otherwise the thrust would push it back into the wall. The instances share one
 * fallback outline, filled by the first constructor to run.
 */
#include "objects/enemies/wall_bouncer.h"

#include <cmath>
#include <numbers>

#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/world_alloc.h"

namespace title {

Point2 wall_bouncer_outline[kWallBouncerOutlinePoints];
// The table must be zeroed by its initializer row before the first WallBouncer is made: this flag
// would stay 1 and the outline would not be built again.
uint8_t wall_bouncer_outline_built = 0;
float wall_bouncer_angle_unit = 2.0f * std::numbers::pi_v<float>;

static_assert(wall_bouncer_spike_radius <= entity_radius_bound);

namespace {

float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }

Point2 Vertex(int32_t j) {
  const float theta = static_cast<float>(j) * wall_bouncer_angle_unit * wall_bouncer_outline_step;
  // Vertices 0, 4, 8 and so on reach 20, the others 14. Vertex 32 is a full turn and also a spike,
  // so it meets vertex 0 and closes the ring.
  const float rho = j % 4 == 0 ? wall_bouncer_spike_radius : wall_bouncer_radius;
  return {Cos(theta) * rho, Sin(theta) * rho};
}

void BuildOutline() {
  // Stores separate segments as pairs of end points, so neighbours repeat a vertex; the last pass,
  // k = 31, fills entries 62 and 63.
  for (int32_t k = 0; k < kWallBouncerOutlinePoints / 2; ++k) {
    wall_bouncer_outline[2 * k] = Vertex(k);
    wall_bouncer_outline[2 * k + 1] = Vertex(k + 1);
  }
}

Vec4 TunedColour() {
  const float* c = wall_bouncer_colour.value;
  return {c[0], c[1], c[2], c[3]};
}

}  // namespace

WallBouncer::WallBouncer(const Point2& position_in)
    : Entity(position_in, kTypeWallBouncer, wall_bouncer_shape_name) {
  radius = wall_bouncer_radius;
  flags |= kFlagHarmful | kFlagAppearing;
  size = {wall_bouncer_size, wall_bouncer_size};
  colour = TunedColour();
  const uint32_t k = rng_next_u32(game_rng) & 3u;
  // For example, k = 1 gives 90 + 45 = 135 degrees.
  const float a =
      std::fma(static_cast<float>(k), wall_bouncer_heading_step, wall_bouncer_heading_base);
  heading = {Cos(a), Sin(a)};
  if (wall_bouncer_outline_built == 0) {
    BuildOutline();
    wall_bouncer_outline_built = 1;
  }
  outline = wall_bouncer_outline;
  outline_count = kWallBouncerOutlinePoints;
  object_mark_counted(*this);
}

GameObject* wall_bouncer_construct(const Point2& position) {
  return world_alloc<WallBouncer>(position);
}

void WallBouncer::update() {
  colour = TunedColour();
  const float thrust = tunable_read(wall_bouncer_thrust);
  // Thrust is added before damping, so it is damped too: from rest, a thrust of 15 leaves a speed
  // of 13.5.
  velocity.x += heading.x * thrust;
  velocity.y += heading.y * thrust;
  velocity.x *= wall_bouncer_damping;
  velocity.y *= wall_bouncer_damping;
  entity_separate_same_type(*this, radius, 1.0f);
}

void WallBouncer::wall_contact(const Point2& n) {
  object_wall_bounce(*this, n);
  const float e = heading.x * n.x + heading.y * n.y;
  // The factor is 2, a mirror reflection that keeps the heading's length for a unit normal.
  // Heading (0.707, 0.707) against normal (-1, 0) becomes (-0.707, 0.707).
  const float k = e * wall_bounce_factor;
  heading.x -= n.x * k;
  heading.y -= n.y * k;
}

}  // namespace title
