// Shooter: a turret. It only drifts when pushed, and at a fixed interval fires an enemy shot at
// the nearest live player (cue 61). Its facing is random and never turns. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "objects/enemies/enemy_frame.h"

namespace title {

class Shooter : public Entity {
 public:
  explicit Shooter(const Point2& position);

  void update() override;
  void wall_contact(const Point2& normal) override;

  float fire_timer;  // grows by the frame time; a shot is due at the interval
};

inline constexpr const char* kShooterShapeName = "Shooter";
inline constexpr int32_t kShooterOutlinePoints = 16;
extern const Point2 shooter_outline[kShooterOutlinePoints];

extern TunableVec4 shooter_colour;
extern TunableFloat shooter_shot_speed;
extern TunableFloat shooter_fire_interval;  // ranged above 0: at most one shot per update anyway

inline constexpr float shooter_radius = 16.0f;
inline constexpr float shooter_size = 1.0f;
inline constexpr float shooter_first_shot_spread = 0.5f;
inline constexpr float shooter_first_shot_base = 0.5f;
inline constexpr float shooter_angle_span = std::numbers::pi_v<float>;
inline constexpr float shooter_damping = 0.9f;
static_assert(shooter_damping < 1.0f);
static_assert(shooter_radius <= entity_radius_bound);

}  // namespace title
