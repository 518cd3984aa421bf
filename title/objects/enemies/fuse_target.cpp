/*
 * Runs an enemy whose fuse is lit by a projectile hit and burned down by its updates. hit only
 * sets the fuse state; update adds the frame time and makes the kill, and draw reads the same
 * state to size the inner outline. Colour and fuse duration are read afresh from their tunables,
 * so a change also reaches objects already alive and fuses already burning.
 */
#include "objects/enemies/fuse_target.h"

#include "objects/actor_math.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/world_alloc.h"
#include "render/batch/wide_lines.h"
#include "foundation/frame_clock.h"

namespace title {

static_assert(fuse_target_radius <= entity_radius_bound);

const Point2 fuse_target_outline[kFuseTargetOutlinePoints] = {
    {0.0f, -16.0f}, {16.0f, 0.0f},  {16.0f, 0.0f},  {0.0f, 16.0f},
    {0.0f, 16.0f},  {-16.0f, 0.0f}, {-16.0f, 0.0f}, {0.0f, -16.0f},
};

namespace {

Vec4 TunedColour() {
  const float* c = fuse_target_colour.value;
  return {c[0], c[1], c[2], c[3]};
}

}  // namespace

FuseTarget::FuseTarget(const Point2& position_in)
    : Entity(position_in, kTypeFuseTarget, fuse_target_shape_name) {
  flags |= kFlagHarmful | kFlagAppearing | kFlagCustomDraw;
  radius = fuse_target_radius;
  size = {fuse_target_size, fuse_target_size};
  colour = TunedColour();
  outline_count = kFuseTargetOutlinePoints;
  outline = fuse_target_outline;
  object_mark_counted(*this);
}

GameObject* fuse_target_construct(const Point2& position) {
  return world_alloc<FuseTarget>(position);
}

void FuseTarget::hit(const KillInfo& info) {
  if (info.cause == kCauseProjectile) {
    // Resetting the time makes each further shot a delay: one landing 2.5 s into a 3 s fuse puts
    // the full 3 s back.
    fuse_time = 0.0f;
    fuse_lit = 1;
    return;
  }
  kill(info);
}

void FuseTarget::update() {
  colour = TunedColour();
  if (fuse_lit != 0) {
    fuse_time += frame_time;
    // Its own credit: a burned-out fuse scores nothing.
    if (fuse_time >= tunable_read(fuse_target_fuse_duration)) {
      kill(KillInfo{this, this, kCauseChain});
    }
  }
  velocity.x *= fuse_target_damping;
  velocity.y *= fuse_target_damping;
  entity_separate_same_type(*this, radius, 1.0f);
}

void FuseTarget::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

// With a 3 s fuse, 1 s burned leaves 2/3 x 0.6 = 0.4. The clamp covers the last frame, which may
// carry the time past the duration.
float fuse_target_inner_size(const FuseTarget& f) {
  const float duration = tunable_read(fuse_target_fuse_duration);
  if (!(duration > 0.0f)) return 0.0f;
  float left = duration - f.fuse_time;
  if (left < 0.0f) left = 0.0f;
  return left / duration * fuse_target_inner_scale;
}

void FuseTarget::draw() {
  draw_segments_glow(position, angle, size, colour, outline, outline_count);
  const float s = fuse_target_inner_size(*this);
  draw_segments_glow(position, angle, Point2{size.x * s, size.y * s}, colour, outline,
                     outline_count);
}

}  // namespace title
