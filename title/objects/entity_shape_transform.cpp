/*
 * Builds the matrix that places an entity's shape, choosing a rule by the shape's kind. The
 * velocity and facing kinds pick a forward vector and share the oriented path; the placed kind
 * asks the class; the rest are flat. Where a rule fails, the flat transform overwrites the output,
 * so callers get a matrix in every case, and the failure is logged once per shape name.
 */
#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "foundation/once_by_name.h"
#include "objects/game_log.h"
#include "objects/entity.h"
#include "objects/entity_shape.h"
#include "objects/player_queries.h"
#include "foundation/mat4.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

constexpr Vec4 kAxisZ{0.0f, 0.0f, 1.0f, 0.0f};

// Names of the shapes whose placement fell back to flat, each logged once.
OnceByName<64> logged_shapes;

void LogFallbackOnce(const Entity& e, const char* why) {
  const char* name = e.shape_name != nullptr ? e.shape_name : "(none)";
  // Keyed by name alone, so entities sharing a shape name share one line, even if a later one
  // fails for another reason.
  if (!logged_shapes.first_time(name)) return;
  TITLE_LOG_WARN(GameLog(), "Shape %s of type %d is drawn flat: %s", name,
                 object_type_number(e.type_id), why);
}

// max(L, c) as the facing rule takes it: a NaN length gives c.
float AtLeast(float length, float c) { return length - c >= 0.0f ? length : c; }

}  // namespace

void entity_shape_log_reset() { logged_shapes.reset(); }

Mat4& entity_flat_transform(Mat4& out, const Entity& e) {
  Mat4 turn;
  mat4_from_axis_angle(turn, kAxisZ, e.angle);
  mat4_copy_with_translation(out, turn, Vec4{e.position.x, e.position.y, 0.0f, 0.0f});
  return out;
}

Mat4& entity_scaled_turn_transform(Mat4& out, const Entity& e) {
  Mat4 turn;
  mat4_from_axis_angle(turn, kAxisZ, e.angle);
  Mat4 scaled;
  vec_transform_affine(scaled, turn, Vec4{e.size.x, e.size.y, 1.0f, 0.0f});
  mat4_copy_with_translation(out, scaled, Vec4{e.position.x, e.position.y, 0.0f, 0.0f});
  return out;
}

bool entity_oriented_transform(Mat4& out, const Point2& position, float angle,
                               const Vec4& forward, const Vec4& up) {
  Mat4 basis;
  mat4_orthonormal_basis(basis, Vec4{position.x, position.y, 0.0f, 1.0f}, forward, up);
  // Tested before out is written, which is what leaves it untouched on failure.
  if (!mat4_is_finite(basis)) return false;
  Mat4 turn;
  mat4_from_axis_angle(turn, kAxisZ, angle);
  // The turn is applied first, so the shape spins about its own axis and is tilted afterwards.
  mat4_multiply(out, turn, basis);
  return true;
}

Mat4& entity_shape_transform(Mat4& out, Entity& e) {
  const ShapeRef* record = e.shape_record();
  if (record == nullptr) {
    LogFallbackOnce(e, "its shape does not resolve");
    return entity_flat_transform(out, e);
  }
  const Vec4 up{record->up.x, record->up.y, record->up.z, 0.0f};
  Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  switch (record->kind) {
    case ShapeKind::velocity:
      // The constant z keeps forward from being zero at rest, when the shape faces straight along
      // z. A velocity of (400, 0) leans it by 45 degrees.
      forward = Vec4{e.velocity.x, e.velocity.y, shape_tilt_depth, 0.0f};
      break;
    case ShapeKind::facing:
      // Without a target, forward keeps its default along z.
      if (const GameObject* t = player_pick_target(e)) {
        const float dx = t->position.x - e.position.x;
        const float dy = t->position.y - e.position.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The divisor is at least 40, so a zero distance is harmless. At distance 100, f is 400 /
        // 100 = 4 and the flat length 400; at 500, f is 1 and the length stays 500; at 20, f is
        // 400 / 40 = 10 and the length just 200, easing the lean as the target gets close.
        const float f =
            AtLeast(length, shape_tilt_depth) / AtLeast(length, shape_look_min_distance);
        forward = Vec4{dx * f, dy * f, shape_tilt_depth, 0.0f};
      }
      break;
    case ShapeKind::placed:
      // The class writes straight into out, so a result that is not finite has to be replaced by
      // the flat one below.
      if (e.build_transform(out)) {
        if (mat4_is_finite(out)) return out;
        LogFallbackOnce(e, "its class transform is not finite");
      } else {
        LogFallbackOnce(e, "its class places no shape");
      }
      return entity_flat_transform(out, e);
    default:
      return entity_flat_transform(out, e);
  }
  if (entity_oriented_transform(out, e.position, e.angle, forward, up)) return out;
  LogFallbackOnce(e, "its forward is zero or parallel to its up vector");
  return entity_flat_transform(out, e);
}

}  // namespace title
