/*
 * Runs a stationary gun on a timer. The constructor starts the timer part of the way to the first
 * shot, and update adds the frame time, fires when the interval is reached and carries the
 * remainder over. Movement is separate from firing: velocity is damped and neighbours of the same
 * type are pushed apart on each update, whether or not a shot is due.
 */
#include "objects/enemies/shooter.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/actor_services.h"
#include "objects/player/bullet.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/player_queries.h"
#include "foundation/frame_clock.h"

namespace title {

TunableVec4 shooter_colour;
TunableFloat shooter_shot_speed;
TunableFloat shooter_fire_interval;

// A square hull with a cross inside.
const Point2 shooter_outline[kShooterOutlinePoints] = {
    {-12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, 12.0f},
    {12.0f, 12.0f},   {-12.0f, 12.0f}, {-12.0f, 12.0f}, {-12.0f, -12.0f},
    {-6.0f, 0.0f},    {6.0f, 0.0f},    {0.0f, -6.0f},   {0.0f, 6.0f},
    {12.0f, 0.0f},    {16.0f, 0.0f},   {-12.0f, 0.0f},  {-16.0f, 0.0f},
};

Shooter::Shooter(const Point2& position_in)
    : Entity(position_in, kTypeShooter, kShooterShapeName) {
  radius = shooter_radius;
  flags |= kFlagEnemyStart;
  size = {shooter_size, shooter_size};
  const float u = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit;
  // The timer starts between half and all of the interval, so shooters made together do not fire
  // together. With an interval of 2 and u = 0.5 it starts at 1.5, and the first shot comes after
  // 0.5.
  fire_timer = (u * shooter_first_shot_spread + shooter_first_shot_base) *
               tunable_read(shooter_fire_interval);
  enemy_colour_refresh(*this, shooter_colour);
  outline_count = kShooterOutlinePoints;
  outline = shooter_outline;
  angle = (static_cast<float>(rng_next_u32(game_rng)) * k_rng_signed_unit - 1.0f) *
          shooter_angle_span;
  object_mark_counted(*this);
}

void Shooter::update() {
  enemy_colour_refresh(*this, shooter_colour);
  // Damping is per update, not per second: after seven updates a push is down to about 48 percent.
  velocity = {velocity.x * shooter_damping, velocity.y * shooter_damping};
  fire_timer += frame_time;
  const float interval = tunable_read(shooter_fire_interval);
  if (fire_timer >= interval) {
    // Subtracting keeps the overshoot: 2.3 against an interval of 2 leaves 0.3, so the average
    // rate holds. The interval is spent even when no player is alive, so no shot is saved up for
    // later.
    fire_timer -= interval;  // at most one shot per update, however long the frame
    if (GameObject* p = player_nearest_alive(*this)) {
      const double dy = static_cast<double>(p->position.y - position.y);
      const double dx = static_cast<double>(p->position.x - position.x);
      // The aim is at the player's present position, with no lead for movement. A player exactly
      // here gives angle 0.
      const float a = static_cast<float>(std::atan2(dy, dx));
      bullet_spawn(position, Point2{0.0f, 0.0f}, kBulletEnemy, 0, a,
                   tunable_read(shooter_shot_speed));
      actor_play_cue_at(kCueShooterFire, position.x);
    }
  }
  entity_separate_same_type(*this, radius, 1.0f);
}

void Shooter::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

}  // namespace title
