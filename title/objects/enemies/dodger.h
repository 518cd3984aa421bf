// Dodger: runs at its target with a random sideways weave, jumps aside from the shot that
// threatens it most (judged by how squarely the shot heads its way) and rolls in proportion to
// the square of its speed. Main thread only.
#pragma once

#include <cstdint>

#include "objects/enemies/enemy_frame.h"

namespace title {

class Bullet;

class Dodger : public Entity {
 public:
  explicit Dodger(const Point2& position);

  void update() override;
  void wall_contact(const Point2& normal) override;

  float steer_timer = 0.0f;   // to the next weave offset; runs only while it has a target
  float steer_offset = 0.0f;  // signed strength of the weave across the line to the target
};

// The dodge a shot asks of a Dodger at `position`: the unit push direction and its strength J.
// A shot on the centre pushes across its path at full threat; one at rest scores as flying
// across; on the centre and at rest, no dodge (strength 0, direction 0).
struct DodgeAnswer {
  Point2 direction;
  float strength;
};
DodgeAnswer dodger_dodge_for(const Point2& position, const Point2& shot_position,
                             const Point2& shot_velocity);
// The strength for a threat F: the three ranges meet with strict comparisons.
float dodger_strength(float threat);

inline constexpr const char* kDodgerShapeName = "Dodger";
inline constexpr int32_t kDodgerOutlinePoints = 16;
extern const Point2 dodger_outline[kDodgerOutlinePoints];

extern TunableVec4 dodger_colour;

inline constexpr float dodger_radius = 14.0f;
// How far it looks for threatening shots; stays far below half the cell grid's 1,024-unit period.
inline constexpr float dodger_scan_radius = 120.0f;
// Threat F = scale x (1 + u.n): 0 for a shot flying straight away, 2 x scale straight at it.
inline constexpr float dodger_threat_scale = 0.5f;
// Above high: full strength falling off; above low: the square root; else no dodge. A shot flying
// across (F = scale) sits on the low bound, so only approaching shots make it dodge.
inline constexpr float dodger_threat_high = 0.8f;
inline constexpr float dodger_threat_low = 0.5f;
inline constexpr float dodger_threat_falloff = 1.0f;
inline constexpr float dodger_dodge_accel = 40.0f;
inline constexpr float dodger_offset_range = 3.0f;
inline constexpr float dodger_offset_interval = 0.6f;
inline constexpr float dodger_near_distance = 8.0f;
inline constexpr float dodger_accel = 12.0f;
inline constexpr float dodger_damping = 0.92f;
// Roll per update per (units moved this update) squared.
inline constexpr float dodger_roll = 0.01f;
// Below this length a direction is taken as none.
inline constexpr float dodger_min_length = 1.0e-4f;

static_assert(dodger_scan_radius < 512.0f, "a square of 1,024 units wraps the cell walk");
static_assert(dodger_damping < 1.0f);
static_assert(dodger_threat_low < dodger_threat_high);
static_assert(dodger_radius <= entity_radius_bound);

}  // namespace title
