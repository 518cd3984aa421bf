// ArcGuard: a shielded enemy that turns with angular inertia toward the nearest player's own
// facing (turned by a fixed offset to the side it holds), closes in on that player and thrusts
// along its facing turned by the same offset. It can be shot only from the front: a hit inside a
// fixed arc around its facing from something flying toward it kills it; anything else only knocks
// it away. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "objects/enemies/enemy_frame.h"

namespace title {

class GameObject;

class ArcGuard : public Entity {
 public:
  // Appearing, harmful, at a random facing, holding a random side for life; counted.
  explicit ArcGuard(const Point2& position);

  void update() override;
  void wall_contact(const Point2& normal) override;
  // Whatever the cause, the source's position and velocity decide: arc_guard_front_hit kills it
  // (through kill), anything else knocks it (knock_push with arc_guard_push_turn, times the
  // arc_guard_push tunable). No cue; angle and spin stay.
  void hit(const KillInfo& info) override;

  float spin = 0.0f;  // radians added to the angle each update
  float turn_sign;    // 1 or arc_guard_side_flip: which side of the player's facing it holds
};

// Builds an ArcGuard at the position for the spawn factory; null when none can be had.
GameObject* arc_guard_construct(const Point2& position);

// True when something at `source_position` moving along `source_velocity` strikes the open front:
// it lies strictly within arc_guard_arc of the facing and moves toward the ArcGuard.
bool arc_guard_front_hit(const ArcGuard& guard, const Point2& source_position,
                         const Point2& source_velocity);

inline constexpr const char* kArcGuardShapeName = "ArcGuard";
// The body's 8 segments (fixed), then the shield arc's 24 segments, built by the first
// construction.
inline constexpr int32_t kArcGuardOutlinePoints = 64;
inline constexpr int32_t kArcGuardBodyPoints = 16;
extern Point2 arc_guard_outline[kArcGuardOutlinePoints];
extern uint8_t arc_guard_outline_built;
// The arc's angle unit, as the title's data gives it (half a turn); never written.
extern float arc_guard_turn_range;

extern TunableVec4 arc_guard_colour;
extern TunableFloat arc_guard_aim_offset;
extern TunableFloat arc_guard_turn_gain;
extern TunableFloat arc_guard_spin_damping;
extern TunableFloat arc_guard_approach;
extern TunableFloat arc_guard_thrust;
extern TunableFloat arc_guard_damping;
extern TunableFloat arc_guard_push;

inline constexpr float arc_guard_radius = 18.0f;
inline constexpr float arc_guard_size = 1.0f;
// Half range of the random start facing, and the unit of the aim offset: half a turn.
inline constexpr float arc_guard_angle_span = std::numbers::pi_v<float>;
inline constexpr float arc_guard_side_flip = -1.0f;
// The shield arc: radius, and vertex j at (j x step x unit + start) x turn range radians, so the
// 24 segments run from a quarter of half a turn round the back to the far side, leaving the
// front open.
inline constexpr float arc_guard_outline_radius = 22.0f;
inline constexpr float arc_guard_arc_step = 1.0f;
inline constexpr float arc_guard_arc_unit = 1.5f / 24.0f;
inline constexpr float arc_guard_arc_start = 0.25f;
inline constexpr float arc_guard_near_distance = 40.0f;
// Half width of the open front (radians); the test is strict.
inline constexpr float arc_guard_arc = 0.6f;
inline constexpr float arc_guard_push_turn = 0.5f;

static_assert(arc_guard_radius <= entity_radius_bound);
static_assert(arc_guard_outline_radius <= entity_radius_bound);

}  // namespace title
