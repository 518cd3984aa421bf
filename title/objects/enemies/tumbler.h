// Tumbler: an enemy (type 33) that rolls in steps of fixed length along the four axis
// directions, each step a pulse of speed, while its shape tilts about the axis across the roll,
// lifts and narrows. Each step's direction is two times in three a random axis, else the axis
// toward the nearest player, never straight back. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/entity.h"

namespace title {

inline constexpr const char* tumbler_shape_name = "Tumbler";

// One tilt angle moving toward its target at a bounded rate.
struct TiltAxis {
  float current;
  float target;
  float step;  // the change applied in the last update
};

class Tumbler : public Entity {
 public:
  // Harmful, appearing, counted; one random word (the step timer's start).
  explicit Tumbler(const Point2& position);

  void update() override;  // tumbler_update
  // The standard wall bounce.
  void wall_contact(const Point2& normal) override;
  // tumbler_transform: tilt about y, then about x, moved to the position and lifted.
  bool build_transform(Mat4& out) override;

  float step_timer;
  float rest_heading = 0.0f;
  float heading_speed = 0.0f;
  TiltAxis tilt_y{0.0f, 0.0f, 0.0f};  // about y: rolls along x
  TiltAxis tilt_x{0.0f, 0.0f, 0.0f};  // about x: rolls along y
  float roll_dx = 0.0f;
  float roll_dy = 0.0f;
  int32_t blocked_direction = -1;  // the index that would reverse the roll; -1 before the first
  bool tilt_flip = false;          // toggled by every roll along y
};

// Moves the axis one frame toward its target (at most tumbler_roll_angle per second up,
// tumbler_tilt_min_rate down); returns the new current value.
float tumbler_approach(TiltAxis& axis);
// The sum the lift and the narrowing follow: |sin(tilt_y) + sin(tilt_x)|.
float tumbler_tilt_sum(const Tumbler& t);

extern TunableVec4 tumbler_colour;
extern TunableFloat tumbler_spare;
extern TunableFloat tumbler_step_interval;
// The rows above, at their places in the construction sequence.
InitializerBlock tumbler_initializers();

// Tilt per step, the largest tilt change per second and the rolling pulse's rate: half a turn,
// so the pulse |sin| makes one bump per second and the shape lands flat again.
inline constexpr float tumbler_roll_angle = std::numbers::pi_v<float>;
inline constexpr float tumbler_tilt_min_rate = -std::numbers::pi_v<float>;
// The negative unit of the roll directions and the tilt sign factor.
inline constexpr float tumbler_back = -1.0f;
inline constexpr float tumbler_roll_push = 110.0f;  // peak speed of the pulse (units per second)
inline constexpr float tumbler_damping = 0.85f;
inline constexpr float tumbler_heading_spring = 0.05f;
inline constexpr float tumbler_heading_damping = 0.9f;
inline constexpr float tumbler_radius = 16.0f;
// Radius lost per unit of the tilt sum: pooled in the data with the wall bounce; seeded equal.
inline constexpr float tumbler_narrowing = 2.0f;
inline constexpr float tumbler_lift = 20.0f;  // height gained per unit of the tilt sum
inline constexpr float tumbler_size = 1.0f;

static_assert(tumbler_back == -1.0f);
static_assert(tumbler_tilt_min_rate < 0.0f && 0.0f < tumbler_roll_angle);
// The tilt sum is at most 2, so the radius stays positive.
static_assert(tumbler_radius > 2.0f * wall_bounce_factor);
static_assert(tumbler_narrowing == wall_bounce_factor);
static_assert(tumbler_damping < 1.0f && tumbler_heading_damping < 1.0f);

// The fallback outline: a square with its diagonals cut short, eight segments.
inline constexpr int32_t kTumblerOutlinePoints = 16;
extern const Point2 tumbler_outline[kTumblerOutlinePoints];

}  // namespace title
