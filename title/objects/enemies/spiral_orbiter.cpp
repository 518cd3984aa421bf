/*
 * Moves an enemy along a shrinking spiral whose centre is the lead player. spiral_orbiter_point()
 * is a pure function of centre and age, and update() feeds it the player's current position, so
 * age is the spiral's whole state. If the lead passes to another player, the spiral carries on
 * around the new one at the same age.
 */
#include "objects/enemies/spiral_orbiter.h"

#include <cmath>

#include "objects/type_ids.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"

namespace title {

// A four-bladed star inside a square.
const Point2 spiral_orbiter_outline[kSpiralOrbiterOutlinePoints] = {
    {14.0f, 0.0f},  {0.0f, 14.0f},  {0.0f, 14.0f},  {-14.0f, 0.0f},
    {-14.0f, 0.0f}, {0.0f, -14.0f}, {0.0f, -14.0f}, {14.0f, 0.0f},
    {-7.0f, -7.0f}, {7.0f, 7.0f},   {-7.0f, 7.0f},  {7.0f, -7.0f},
    {0.0f, 0.0f},   {10.0f, 0.0f},  {0.0f, 0.0f},   {-10.0f, 0.0f},
};

GameObject* spiral_orbiter_construct(const Point2& position) {
  return world_alloc<SpiralOrbiter>(position);
}

SpiralOrbiter::SpiralOrbiter(const Point2& position_in)
    : Entity(position_in, kTypeSpiralOrbiter, kSpiralOrbiterShapeName) {
  flags |= kFlagEnemyStart;
  radius = spiral_orbiter_radius;
  size = {spiral_orbiter_size, spiral_orbiter_size};
  angle = 0.0f;
  outline_count = kSpiralOrbiterOutlinePoints;
  outline = spiral_orbiter_outline;
  object_mark_counted(*this);
}

Point2 spiral_orbiter_point(const Point2& centre, float age) {
  // This is 1 - age x 0.05. At age 10 the radius is 150 and a is 5, giving an angle of 5 x 1.5 =
  // 7.5 radians.
  const float shrink = -std::fma(age, spiral_orbiter_shrink_rate, -1.0f);
  const float big = spiral_orbiter_start_radius * shrink;
  // Past age 20 the shrink factor turns negative; the floor keeps the radius at 1 instead of
  // letting it grow again on the opposite side.
  const float r = big >= spiral_orbiter_min_radius ? big : spiral_orbiter_min_radius;
  const float a = age * spiral_orbiter_turn_rate;
  const double theta = static_cast<double>(a * (a * spiral_orbiter_turn_growth + 1.0f));
  return {static_cast<float>(centre.x + std::cos(theta) * r),
          static_cast<float>(centre.y + std::sin(theta) * r)};
}

void SpiralOrbiter::update() {
  const GameObject* lead = player_find_highest();
  if (lead == nullptr) return;
  // Uses the age before advancing it, so the first placement is exactly 300 to the player's +x
  // side, wherever the object was spawned.
  position = spiral_orbiter_point(lead->position, age);
  age += frame_time;
}

void SpiralOrbiter::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

}  // namespace title
