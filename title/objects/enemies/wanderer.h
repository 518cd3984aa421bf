// Wanderer: drives back and forth along the line of its launch angle. It looks a set distance
// ahead; when that point would leave the arena while it drives toward the edge, it reverses its
// drive, plays cue 57 and turns its facing around at a limited rate. It rolls about its shape's
// x axis all the while. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "objects/enemies/enemy_frame.h"

namespace title {

class Wanderer : public Entity {
 public:
  Wanderer(const Point2& position, float launch_angle);

  void update() override;
  void wall_contact(const Point2& normal) override;
  // The roll about x, then the turn by the angle about z, then the move to the position.
  bool build_transform(Mat4& out) override;
  uint8_t kill_fact_wanderer_variant() const override { return wanderer_variant; }

  float drive_sign = 1.0f;  // reversed at every edge turn
  float heading;            // the launch angle; the drive's line, never changed
  uint8_t turning = 0;
  float turn_left = 0.0f;   // part of the current turn not yet made
  float roll;               // about the shape's x axis, kept within half a turn
  uint8_t wanderer_variant = 0;  // 1 for the spawn code without a cue; picks the base score
};

inline constexpr const char* kWandererShapeName = "Wanderer";
inline constexpr int32_t kWandererOutlinePoints = 8;
extern const Point2 wanderer_outline[kWandererOutlinePoints];

extern TunableFloat wanderer_thrust;
extern TunableFloat wanderer_damping;
extern TunableFloat wanderer_turn_damping;
extern TunableFloat wanderer_look_ahead;
extern TunableFloat wanderer_turn_gain;
extern TunableFloat wanderer_turn_max;
extern TunableVec4 wanderer_colour;

inline constexpr float wanderer_radius = 16.0f;
inline constexpr float wanderer_size = 1.0f;
// A half turn one way (and the roll's range), or the other way.
inline constexpr float wanderer_turn_a = std::numbers::pi_v<float>;
inline constexpr float wanderer_turn_b = -std::numbers::pi_v<float>;
inline constexpr float wanderer_turn_choice = 0.5f;
inline constexpr float wanderer_edge_dot = 0.0f;       // below: the drive points out of the arena
inline constexpr float wanderer_turn_done = 0.01f;
inline constexpr float wanderer_roll_step = 0.05f;
inline constexpr float wanderer_reverse = -1.0f;
static_assert(wanderer_radius <= entity_radius_bound);

}  // namespace title
