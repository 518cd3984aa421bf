// WallBouncer: an enemy (type 36) that ignores the players. It picks one of four headings at
// construction and thrusts along it every frame; a wall reflects its heading along with its
// velocity, so it keeps ricocheting around the arena. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/enemy_kill.h"
#include "objects/entity.h"

namespace title {

class GameObject;

inline constexpr const char* wall_bouncer_shape_name = "WallBouncer";

class WallBouncer : public Entity {
 public:
  // Harmful, appearing, counted; exactly one random word (the heading). The first one builds
  // the shared outline.
  explicit WallBouncer(const Point2& position);

  void update() override;  // colour, thrust, damping, separation
  // The standard bounce, applied to the heading as well as to the velocity.
  void wall_contact(const Point2& normal) override;

  Point2 heading{0.0f, 0.0f};  // unit direction of thrust
};

// Builds a WallBouncer with world_alloc; null when none can be made.
GameObject* wall_bouncer_construct(const Point2& position);

extern TunableVec4 wall_bouncer_colour;
extern TunableFloat wall_bouncer_thrust;  // units per second added per frame, before damping
// The rows above and the outline table, at their places in the construction sequence (81..83).
InitializerBlock wall_bouncer_initializers();

// The shared fallback outline: a 32-segment ring spiked at every fourth vertex, built once.
inline constexpr int32_t kWallBouncerOutlinePoints = 64;
extern Point2 wall_bouncer_outline[kWallBouncerOutlinePoints];
extern uint8_t wall_bouncer_outline_built;
// The outline's angle unit, a full turn, kept as a global as the data keeps it.
extern float wall_bouncer_angle_unit;

// Constants, by role.
inline constexpr float wall_bouncer_radius = 14.0f;
inline constexpr float wall_bouncer_size = 1.0f;  // the outline is in arena units
// Headings k x step + base for k = 0..3: the four diagonals.
inline constexpr float wall_bouncer_heading_step = std::numbers::pi_v<float> / 2.0f;
inline constexpr float wall_bouncer_heading_base = 0.78539819f;
inline constexpr float wall_bouncer_spike_radius = 20.0f;
inline constexpr float wall_bouncer_outline_step = 1.0f / 32.0f;
// Per-frame damping; the steady speed is thrust x damping / (1 - damping) per frame of thrust.
// The data pools it with the FuseTarget's damping and the kill debris' rim factor.
inline constexpr float wall_bouncer_damping = 0.9f;
static_assert(wall_bouncer_damping < 1.0f);

}  // namespace title
