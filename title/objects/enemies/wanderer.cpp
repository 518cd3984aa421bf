/*
 * Shuttles an enemy along a fixed line. `update` switches between driving, which probes for the
 * arena edge ahead, and turning, which only slows the movement and swings the facing round by half
 * a turn. `heading` fixes the line and `drive_sign` the way along it, while `angle` is just the
 * facing that `build_transform` draws. The roll advances in both modes.
 */
#include "objects/enemies/wanderer.h"

#include <algorithm>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/actor_services.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "foundation/mat4.h"
#include "world/arena.h"

namespace title {

TunableFloat wanderer_thrust;
TunableFloat wanderer_damping;
TunableFloat wanderer_turn_damping;
TunableFloat wanderer_look_ahead;
TunableFloat wanderer_turn_gain;
TunableFloat wanderer_turn_max;
TunableVec4 wanderer_colour;

// A flat diamond, long along its heading.
const Point2 wanderer_outline[kWandererOutlinePoints] = {
    {16.0f, 0.0f}, {0.0f, 8.0f}, {0.0f, 8.0f}, {-16.0f, 0.0f},
    {-16.0f, 0.0f}, {0.0f, -8.0f}, {0.0f, -8.0f}, {16.0f, 0.0f},
};

Wanderer::Wanderer(const Point2& position_in, float launch_angle)
    : Entity(position_in, kTypeWanderer, kWandererShapeName), heading(launch_angle) {
  flags |= kFlagEnemyStart;
  radius = wanderer_radius;
  size = {wanderer_size, wanderer_size};
  angle = launch_angle;
  // Starts the roll at a random point of its range, so Wanderers made together do not spin in
  // step.
  roll = (static_cast<float>(rng_next_u32(game_rng)) * k_rng_signed_unit - 1.0f) * wanderer_turn_a;
  enemy_colour_refresh(*this, wanderer_colour);
  outline_count = kWandererOutlinePoints;
  outline = wanderer_outline;
  object_mark_counted(*this);
}

void Wanderer::update() {
  enemy_colour_refresh(*this, wanderer_colour);
  if (turning == 0) {
    const Point2 dir{static_cast<float>(std::cos(static_cast<double>(heading))) * drive_sign,
                     static_cast<float>(std::sin(static_cast<double>(heading))) * drive_sign};
    const float thrust = tunable_read(wanderer_thrust);
    const float damping = tunable_read(wanderer_damping);
    velocity = {(velocity.x + dir.x * thrust) * damping, (velocity.y + dir.y * thrust) * damping};
    const float ahead = tunable_read(wanderer_look_ahead);
    // A copy, so whatever the arena test does to the point leaves the real position alone.
    Point2 look{position.x + dir.x * ahead, position.y + dir.y * ahead};
    Point2 n{0.0f, 0.0f};
    // The normal points into the arena, so a negative dot means driving outward. With normal (-1,
    // 0), direction (1, 0) gives -1 and starts a turn; after the reversal the dot is +1, so the
    // same wall does not trigger another.
    if (arena_bounce_circle(look, n, radius) && dir.x * n.x + dir.y * n.y < wanderer_edge_dot) {
      turning = 1;
      drive_sign *= wanderer_reverse;
      const float u = rng_float(game_rng, 1.0f);
      // Either sign ends at the opposite facing; the draw just picks which way round it swings.
      turn_left = u > wanderer_turn_choice ? wanderer_turn_a : wanderer_turn_b;
      actor_play_cue_at(kCueWandererTurn, position.x);
    }
  } else {
    const float limit = tunable_read(wanderer_turn_max);
    // The step is a share of what is left, held to the limit, so the turn runs at a steady rate
    // and then eases out. With a gain of 0.1 and a limit of 0.05, a remaining 3.14 gives 0.314,
    // cut to 0.05. The limit must not be negative, as `std::clamp` needs its bounds in order.
    const float step = std::clamp(turn_left * tunable_read(wanderer_turn_gain), -limit, limit);
    turn_left -= step;
    angle = angle_reduce(angle + step);
    const float damping = tunable_read(wanderer_turn_damping);
    velocity = {velocity.x * damping, velocity.y * damping};
    // A proportional step shrinks but may not reach zero, so the last bit is added at once. The
    // whole turn then adds up to half a turn and driving resumes.
    if (std::fabs(turn_left) < wanderer_turn_done) {
      angle += turn_left;
      turn_left = 0.0f;
      turning = 0;
    }
  }
  roll = angle_reduce(roll + wanderer_roll_step);
}

void Wanderer::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

bool Wanderer::build_transform(Mat4& out) {
  Mat4 turn, rolled, m;
  mat4_from_axis_angle(turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, angle);
  mat4_from_axis_angle(rolled, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, roll);
  // The roll comes before the turn, so the diamond spins about its own long axis and not the
  // arena's x axis.
  mat4_multiply(m, rolled, turn);
  mat4_copy_with_translation(out, m, Vec4{position.x, position.y, 0.0f, 0.0f});
  return true;
}

}  // namespace title
