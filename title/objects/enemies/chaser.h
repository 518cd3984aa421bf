// Chaser: the simplest enemy. It appears, then steers toward the player it targets with a pull
// that grows every frame it has one, pulses in size, and faces its target.
#pragma once

#include "objects/entity.h"

namespace title {

class Chaser : public Entity {
 public:
  // Harmful and appearing, counted; draws one random word for its pulse phase.
  explicit Chaser(const Point2& position);

  void update() override;
  // The standard wall bounce.
  void wall_contact(const Point2& normal) override;
  // Scaled by the pulsing size, turned by the angle, then faced along (target - position) or the
  // velocity, leaning out of the plane by `shape_tilt_depth`. False when no finite frame exists.
  bool build_transform(Mat4& out) override;

  float pull;         // acceleration toward the target; grows every frame with a target
  float pulse_phase;  // radians
  float pulse;        // cos(pulse_phase) of the last update
};

// The look record the Chaser is drawn with.
inline constexpr const char* chaser_shape_name = "Chaser";
inline constexpr float chaser_radius = 14.0f;
// Units per second per frame at the start, and added each frame with a target: after ten seconds
// of chasing the pull is about forty times its start.
inline constexpr float chaser_pull_start = 1.5f;
inline constexpr float chaser_pull_growth = 0.1f;
// Inside this distance the Chaser coasts onto its target instead of accelerating.
inline constexpr float chaser_near_distance = 8.0f;
// Per-frame velocity damping while chasing, which bounds the top speed at about
// pull x damping / (1 - damping).
inline constexpr float chaser_damping = 0.94f;

// The fallback outline: a diamond, four segments of two points each.
inline constexpr int32_t kChaserOutlineCount = 8;
extern const Point2 chaser_outline[kChaserOutlineCount];

}  // namespace title
