// WobbleChaser: launched in a given direction and harmless for a short start delay (it flies and
// bounces, players pass through it); then it hunts the player it targets with a pull, a random
// drift re-drawn at random intervals and damping. It spins with its speed, pulses, and bursts into
// particles when it dies. Main thread only.
#pragma once

#include <cstdint>

#include "objects/enemies/enemy_frame.h"

namespace title {

class WobbleChaser : public Entity {
 public:
  // Flies along `launch_angle` at the launch speed times `speed_factor`; not appearing (the spawn
  // factory adds that), harmless until its delay runs out.
  WobbleChaser(const Point2& position, float launch_angle, float speed_factor);

  void pre_draw() override;
  void draw() override;
  void update() override;
  void wall_contact(const Point2& normal) override;
  void kill(const KillInfo& info) override;

  float start_delay;          // harmless time left
  float pulse_phase;          // grows each update
  float pulse = 1.0f;         // the alpha of its outline and glow
  float kick_timer = 0.0f;    // to the next drift; 0 so the first hunting update draws one
  Point2 drift{0.0f, 0.0f};   // random push added each hunting update
  float spin_sign;            // 1 or wobble_chaser_spin_flip, for its whole life
};

inline constexpr const char* kWobbleChaserShapeName = "WobbleChaser";
inline constexpr int32_t kWobbleChaserOutlinePoints = 24;
extern Point2 wobble_chaser_outline[kWobbleChaserOutlinePoints];
extern uint8_t wobble_chaser_outline_built;
// A full turn as the title's data gives it; never written.
extern float wobble_chaser_span;

inline constexpr float wobble_chaser_start_delay = 1.0f;
inline constexpr float wobble_chaser_launch_speed = 150.0f;
inline constexpr float wobble_chaser_colour_red = 0.5f;
inline constexpr float wobble_chaser_colour_green = 0.3f;
inline constexpr float wobble_chaser_radius = 14.0f;
inline constexpr float wobble_chaser_spin_flip = -1.0f;
inline constexpr float wobble_chaser_outline_radius = 14.0f;
inline constexpr float wobble_chaser_outline_unit = 1.0f / 12.0f;  // twelve segments a turn
inline constexpr float wobble_chaser_near_distance = 8.0f;
inline constexpr float wobble_chaser_pull = 12.0f;
inline constexpr float wobble_chaser_kick_size = 8.0f;
inline constexpr float wobble_chaser_kick_interval = 0.5f;
inline constexpr float wobble_chaser_damping = 0.9f;
inline constexpr float wobble_chaser_pulse_step = 0.15f;
inline constexpr float wobble_chaser_pulse_depth = 0.3f;
inline constexpr float wobble_chaser_spin_rate = 0.02f;
inline constexpr float wobble_chaser_appear_glow = 0.3f;
inline constexpr float wobble_chaser_burst_speed = 8.0f;
inline constexpr int32_t kWobbleChaserBurstCount = 400;
// What the spawn factory passes as the speed factor.
inline constexpr float wobble_chaser_spawn_speed = 1.0f;
static_assert(wobble_chaser_damping < 1.0f);
static_assert(wobble_chaser_radius <= entity_radius_bound);

}  // namespace title
