/*
 * Steers an enemy toward its target by adding a growing pull to its velocity in each update and
 * then damping the result. The same update drives a cosine pulse that stretches the drawn size,
 * and build_transform combines that size with the angle and a basis facing the target. Both
 * methods pick the target for themselves, so each copes with there being none.
 */
#include "objects/enemies/chaser.h"

#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/type_ids.h"
#include "objects/entity_shape.h"  // shape_tilt_depth
#include "objects/player_queries.h"
#include "foundation/frame_clock.h"
#include "foundation/mat4.h"

namespace title {

const Point2 chaser_outline[kChaserOutlineCount] = {
    {0.0f, 14.0f}, {14.0f, 0.0f},  {14.0f, 0.0f},  {0.0f, -14.0f},
    {0.0f, -14.0f}, {-14.0f, 0.0f}, {-14.0f, 0.0f}, {0.0f, 14.0f},
};

Chaser::Chaser(const Point2& position_in)
    : Entity(position_in, kTypeChaser, chaser_shape_name),
      pull(chaser_pull_start),
      pulse_phase(0.0f),
      pulse(0.0f) {
  flags |= kFlagHarmful | kFlagAppearing;
  radius = chaser_radius;
  size = Point2{1.0f, 1.0f};
  const uint32_t word = rng_next_u32(game_rng);
  pulse_phase = static_cast<float>(word) * random_word_scale;
  outline_count = kChaserOutlineCount;
  outline = chaser_outline;
  object_mark_counted(*this);
}

void Chaser::update() {
  pulse_phase += frame_time * pulse_rate;
  pulse = static_cast<float>(std::cos(static_cast<double>(pulse_phase)));
  // With no target the velocity is neither pulled nor damped here, and the pull stops growing.
  if (const GameObject* target = player_pick_target(*this)) {
    const float dx = target->position.x - position.x;
    const float dy = target->position.y - position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // The near limit also keeps the division off zero. An offset of (30, 40) is 50 long, so a pull
    // of 1.5 adds 0.9 to x and 1.2 to y.
    if (dist > chaser_near_distance) {
      const float inv = 1.0f / dist;
      velocity.x += pull * (dx * inv);
      velocity.y += pull * (dy * inv);
    }
    velocity.x *= chaser_damping;
    velocity.y *= chaser_damping;
    pull += chaser_pull_growth;
  }
  entity_separate_same_type(*this, radius, 1.0f);
  // One axis widens as the other narrows; the radius given to the separation does not pulse.
  size = Point2{1.0f + pulse * pulse_amplitude, 1.0f - pulse * pulse_amplitude};
}

void Chaser::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

bool Chaser::build_transform(Mat4& out) {
  Vec4 forward{velocity.x, velocity.y, shape_tilt_depth, 0.0f};
  if (const GameObject* target = player_pick_target(*this)) {
    forward = Vec4{target->position.x - position.x, target->position.y - position.y,
                   shape_tilt_depth, 0.0f};
  }
  const ShapeRef* record = shape_record();
  // Both failures return before out is written, so the caller's matrix is left as it was.
  if (record == nullptr) return false;
  const Vec4 up{record->up.x, record->up.y, record->up.z, 0.0f};
  Mat4 basis;
  mat4_orthonormal_basis(basis, Vec4{position.x, position.y, 0.0f, 1.0f}, forward, up);
  if (!mat4_is_finite(basis)) return false;
  Mat4 turn;
  mat4_from_axis_angle(turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, angle);
  Mat4 scaled;
  vec_transform_affine(scaled, mat4_identity(), Vec4{size.x, size.y, 1.0f, 0.0f});
  mat4_multiply(scaled, scaled, turn);
  mat4_multiply(out, scaled, basis);
  return true;
}

}  // namespace title
