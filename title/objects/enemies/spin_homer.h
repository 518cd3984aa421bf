// SpinHomer: spins at a random rate fixed at construction (some of them mirrored, spinning the
// other way), drifts toward a player under a weak steady pull while random kicks jostle it, and
// relaxes its speed toward a cruising speed every update, so it neither stalls nor runs away.
// It leans along its velocity about the up vector of its shape. Main thread only.
#pragma once

#include <cstdint>

#include "objects/enemies/enemy_frame.h"

namespace title {

class SpinHomer : public Entity {
 public:
  // Launched toward the target player (none: only the kick) plus a random kick.
  explicit SpinHomer(const Point2& position);

  void update() override;
  void wall_contact(const Point2& normal) override;
  // The turn by the angle (its first row mirrored while `spin` is positive), then the lean along
  // the velocity about the shape's up vector.
  bool build_transform(Mat4& out) override;

  float spin;  // added to the angle each update; its sign picks the mirroring
};

// The SpinHomer's shape placement about the shape's `up` vector (what build_transform uses).
void spin_homer_transform(Mat4& out, const SpinHomer& homer, const Vec4& up);

// Moves the speed the share spin_homer_speed_relax of the way to the cruising speed, keeping the
// direction; a velocity too short to have a direction is left as it is.
void spin_homer_relax_speed(Point2& velocity);

inline constexpr const char* kSpinHomerShapeName = "SpinHomer";
inline constexpr int32_t kSpinHomerOutlinePoints = 24;
extern const Point2 spin_homer_outline[kSpinHomerOutlinePoints];

extern TunableVec4 spin_homer_colour;

inline constexpr float spin_homer_radius = 16.0f;
inline constexpr float spin_homer_size = 1.0f;
// Spin per update in [min, min + range): radians.
inline constexpr float spin_homer_spin_range = 0.05f;
inline constexpr float spin_homer_spin_min = 0.05f;
// A second draw above this mirrors the SpinHomer: about this share keeps the first spin sense.
inline constexpr float spin_homer_mirror_chance = 0.5f;
// The launch speed toward the target, and also the half-size of the launch kick.
inline constexpr float spin_homer_launch_speed = 60.0f;
// Added toward the target each update: weak, so it wanders more than it homes.
inline constexpr float spin_homer_pull = 0.05f;
inline constexpr float spin_homer_kick_size = 12.0f;
inline constexpr float spin_homer_cruise_speed = 90.0f;
// The share of the way to the cruising speed the speed moves each update.
inline constexpr float spin_homer_speed_relax = 0.05f;
inline constexpr float spin_homer_mirror = -1.0f;
// The forward's z: how far it leans out of the arena plane (small: a strong lean).
inline constexpr float spin_homer_tilt_depth = 150.0f;
// Below this length a direction is taken as none: the term it would steer is left out.
inline constexpr float spin_homer_min_length = 1.0e-4f;

static_assert(spin_homer_mirror == -1.0f, "mirroring negates");
static_assert(spin_homer_speed_relax > 0.0f && spin_homer_speed_relax < 1.0f,
              "the speed moves part of the way to the cruising speed, never past it");
static_assert(spin_homer_tilt_depth > 0.0f);
static_assert(spin_homer_radius <= entity_radius_bound);

}  // namespace title
