// FuseTarget: an enemy (type 35) that no shot can kill: a shot lights its fuse (again from the
// start when already burning) and once the fuse has burned `fuse_target_fuse_duration` seconds it
// kills itself, unscored. Any other hit or kill takes it at once. An inner copy of its outline
// shrinks to nothing as the fuse burns. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/enemy_kill.h"
#include "objects/entity.h"

namespace title {

class GameObject;

inline constexpr const char* fuse_target_shape_name = "FuseTarget";

class FuseTarget : public Entity {
 public:
  // Harmful, appearing, self-drawing, counted.
  explicit FuseTarget(const Point2& position);

  // The outline, and inside it the fuse's outline scaled by the time left.
  void draw() override;
  void update() override;  // colour, fuse, damping, separation
  void wall_contact(const Point2& normal) override;  // the standard wall bounce
  // A projectile (re)lights the fuse and does nothing else; any other cause kills.
  void hit(const KillInfo& info) override;

  float fuse_time = 0.0f;  // seconds burned since the last light
  uint8_t fuse_lit = 0;    // set by the first projectile; never cleared
};

// Builds a FuseTarget with world_alloc; null when none can be made.
GameObject* fuse_target_construct(const Point2& position);
// The inner outline's scale: fuse_target_inner_scale while unlit, falling to 0 (never below) as
// the fuse burns down.
float fuse_target_inner_size(const FuseTarget& f);

extern TunableVec4 fuse_target_colour;
extern TunableFloat fuse_target_fuse_duration;
// Both rows at their places in the construction sequence (indexes 79 and 80).
InitializerBlock fuse_target_initializers();

inline constexpr float fuse_target_radius = 16.0f;
inline constexpr float fuse_target_size = 1.0f;  // the outline is in arena units
// Per-frame damping (the data pools it with the kill debris' rim factor).
inline constexpr float fuse_target_damping = 0.9f;
inline constexpr float fuse_target_inner_scale = 0.6f;
static_assert(fuse_target_damping < 1.0f);
// The shortest fuse the tunable accepts: a zero one would divide the inner outline's scale by 0.
inline constexpr float fuse_target_fuse_min = 0.1f;

// The fallback outline: a square, four segments.
inline constexpr int32_t kFuseTargetOutlinePoints = 8;
extern const Point2 fuse_target_outline[kFuseTargetOutlinePoints];

}  // namespace title
