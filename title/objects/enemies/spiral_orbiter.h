// SpiralOrbiter: never steers. Every update it is placed on a circle around the lead player, the
// circle shrinking and the angle speeding up with its age, so it spirals in on whoever is ahead.
// Without a lead player it stays where it is and its age stands still. Main thread only.
#pragma once

#include <cstdint>

#include "objects/enemies/enemy_frame.h"

namespace title {

class GameObject;

class SpiralOrbiter : public Entity {
 public:
  // Appearing, harmful, in the default colour for life; counted.
  explicit SpiralOrbiter(const Point2& position);

  // Sets the position outright; velocity, angle and colour are never touched.
  void update() override;
  void wall_contact(const Point2& normal) override;

  float age = 0.0f;  // seconds on the spiral
};

// Builds a SpiralOrbiter at the position for the spawn factory; null when none can be had.
GameObject* spiral_orbiter_construct(const Point2& position);

// The spiral at `age` around `centre`: the radius falls linearly with age down to 1, the angle
// grows faster than linearly. Starts at angle 0 (the centre's +x side) at the start radius.
Point2 spiral_orbiter_point(const Point2& centre, float age);

inline constexpr const char* kSpiralOrbiterShapeName = "SpiralOrbiter";
inline constexpr int32_t kSpiralOrbiterOutlinePoints = 16;
extern const Point2 spiral_orbiter_outline[kSpiralOrbiterOutlinePoints];

inline constexpr float spiral_orbiter_radius = 16.0f;
inline constexpr float spiral_orbiter_size = 1.0f;
inline constexpr float spiral_orbiter_start_radius = 300.0f;
// Share of the start radius lost per second: it reaches the floor after about 20 seconds.
inline constexpr float spiral_orbiter_shrink_rate = 0.05f;
// The circle never closes below this radius.
inline constexpr float spiral_orbiter_min_radius = 1.0f;
// The angle is a (a x growth + 1) with a = age x rate (radians).
inline constexpr float spiral_orbiter_turn_rate = 0.5f;
inline constexpr float spiral_orbiter_turn_growth = 0.1f;

static_assert(spiral_orbiter_shrink_rate > 0.0f);
static_assert(spiral_orbiter_radius <= entity_radius_bound);

}  // namespace title
