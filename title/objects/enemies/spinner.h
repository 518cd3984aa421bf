// Spinner: an enemy (type 19) that bullets cannot kill directly. It homes in on the nearest
// player; every bullet that strikes it spins it by how far off centre the bullet passed, shoves it
// along (and partly across) the bullet's path and drains one unit of its charge, which recovers
// by itself. A wall met while the charge is low kills it, credited to the player who shot it
// last. In game mode 7 it neither homes nor dies at walls. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "foundation/game_modes.h"
#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/type_ids.h"
#include "objects/entity.h"

namespace title {

inline constexpr const char* spinner_shape_name = "Spinner";
// The game mode whose Spinners drift freely, never die at walls and hurt no one.
inline constexpr GameMode kSpinnerFreeMode = kGameModePairSpinners;

class Spinner : public Entity {
 public:
  // Harmful, appearing, counted; one random word (the start angle).
  explicit Spinner(const Point2& position);
  ~Spinner() override;

  void update() override;
  // Below spinner_wall_death_charge (outside mode 7) the wall kills it as the last shooter's
  // projectile kill; otherwise a damped bounce.
  void wall_contact(const Point2& normal) override;
  // Scaled by the radius and moved to the position; the angle is not used.
  bool build_transform(Mat4& out) override;
  // A projectile records a player attacker as the last shooter and takes the impact; any other
  // cause kills.
  void hit(const KillInfo& info) override;
  // The bullet's spin, push, flash and one unit of charge. A bullet at rest or on the centre
  // gives no spin and no sideways push.
  void impact(GameObject* shot) override;

  float spin = 0.0f;          // added to the angle every update, then damped
  float impact_flash = 0.0f;  // whitens the colour; 1 after an impact, then decays
  float charge;               // 1 less per impact, recovers every update; low is red and fragile
};

// The spawn factory's constructor; null when none can be made.
GameObject* spinner_construct(const Point2& position);
// The charge clamp of the update and the impact: at or above full it is the cap, not above 0 the
// floor.
float spinner_clamp_charge(float c);

// Live Spinners (the mode-7 director reads it).
extern int32_t spinner_count;

extern TunableFloat spinner_spin_per_offset;
extern TunableFloat spinner_push_mode7;
// The rows above, at their places in the construction sequence.
InitializerBlock spinner_initializers();

inline constexpr float spinner_radius = 14.0f;
inline constexpr float spinner_angle_range = std::numbers::pi_v<float>;
inline constexpr float spinner_aim_speed = 300.0f;
inline constexpr float spinner_chase_min_distance = 4.0f;
inline constexpr float spinner_chase_accel = 8.0f;  // per frame, toward the aim point
inline constexpr float spinner_damping = 0.96f;     // so the top chase speed is about 200
inline constexpr float spinner_spin_damping = 0.97f;
inline constexpr float spinner_charge_full = 3.0f;
inline constexpr double spinner_charge_cap = 3.0;
inline constexpr double spinner_clamp_floor = 0.0;
inline constexpr double spinner_colour_ceiling = 1.0;
inline constexpr float spinner_charge_recovery = 0.01f;        // per frame: a unit in ~1.7 s
inline constexpr float spinner_charge_recovery_mode7 = 0.02f;  // per frame
// The red term's charge pivot; pooled in the data with the separation strength.
inline constexpr float spinner_red_pivot = 2.0f;
// Slope of the red and blue terms; also scales the sideways share of the impact push.
inline constexpr float spinner_colour_slope = 1.0f;
inline constexpr float spinner_green_offset = 0.3f;
inline constexpr float spinner_flash_decay = 0.85f;
// Two quick hits from a full charge bring it below this.
inline constexpr float spinner_wall_death_charge = 1.5f;
inline constexpr float spinner_wall_damping = 0.8f;
inline constexpr float spinner_push_factor = 0.05f;
static_assert(spinner_charge_full - 2.0f < spinner_wall_death_charge);
static_assert(spinner_damping < 1.0f && spinner_spin_damping < 1.0f);

// The fallback outline: two nested squares turned an eighth of a turn apart, joined at the
// corners, and a cross; 24 segments.
inline constexpr int32_t kSpinnerOutlinePoints = 48;
extern const Point2 spinner_outline[kSpinnerOutlinePoints];

}  // namespace title
