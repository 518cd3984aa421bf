/*
 * Builds the matrix that places an entity's shape, by the kind its record names: tilted along its
 * velocity, tilted towards a player, placed by its own class, or flat. Velocity and facing only
 * choose a forward vector, which entity_oriented_transform combines with the record's up vector
 * and the entity's angle. When a step cannot give a usable matrix, the flat transform takes over
 * and the reason is logged, so the caller gets a filled matrix either way.
 */
#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "game/flow/game_log.h"
#include "game/objects/entity.h"
#include "game/objects/entity_shape.h"
#include "game/objects/player_queries.h"
#include "render/view/view_matrices.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

constexpr Vec4 kAxisZ{0.0f, 0.0f, 1.0f, 0.0f};

// Shapes whose placement fell back to flat, each logged once; beyond the table nobody is logged
// again, which keeps the per-draw path free of allocation.
constexpr int kLoggedShapesMax = 64;
const void* logged_shapes[kLoggedShapesMax];
int logged_shape_count = 0;

void LogFallbackOnce(const Entity& e, const ShapeRef* record, const char* why) {
  // Keyed by the record, so entities sharing one give a single warning and only the first reason
  // is logged. Without a record the outline pointer stands in.
  const void* key = record != nullptr ? static_cast<const void*>(record)
                                      : static_cast<const void*>(e.outline);
  for (int i = 0; i < logged_shape_count; ++i) {
    if (logged_shapes[i] == key) return;
  }
  if (logged_shape_count == kLoggedShapesMax) return;
  logged_shapes[logged_shape_count++] = key;
  const char* name = record != nullptr && record->name != nullptr ? record->name : "(unresolved)";
  TITLE_LOG_WARN(GameLog(), "Shape %s of type %d is drawn flat: %s", name, e.type_id, why);
}

// max(L, c) as the facing rule takes it: a NaN length gives c.
float AtLeast(float length, float c) { return length - c >= 0.0f ? length : c; }

}  // namespace

Mat4& entity_flat_transform(Mat4& out, const Entity& e) {
  Mat4 turn;
  mat4_from_axis_angle(turn, kAxisZ, e.angle);
  mat4_copy_with_translation(out, turn, Vec4{e.position.x, e.position.y, 0.0f, 0.0f});
  return out;
}

bool entity_oriented_transform(Mat4& out, const Point2& position, float angle,
                               const Vec4& forward, const Vec4& up) {
  Mat4 basis;
  mat4_orthonormal_basis(basis, Vec4{position.x, position.y, 0.0f, 1.0f}, forward, up);
  // On failure `out` is left unwritten, so the caller has to fill it.
  if (!mat4_is_finite(basis)) return false;
  Mat4 turn;
  mat4_from_axis_angle(turn, kAxisZ, angle);
  mat4_multiply(out, turn, basis);
  return true;
}

Mat4& entity_shape_transform(Mat4& out, Entity& e) {
  const ShapeRef* record = e.shape_record();
  if (record == nullptr) {
    LogFallbackOnce(e, record, "its shape does not resolve");
    return entity_flat_transform(out, e);
  }
  const Vec4 up{record->up.x, record->up.y, record->up.z, 0.0f};
  Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  switch (record->kind) {
    case ShapeKind::velocity:
      forward = Vec4{e.velocity.x, e.velocity.y, shape_tilt_depth, 0.0f};
      break;
    case ShapeKind::facing:
      // Without a living player, forward keeps its default along z and the shape does not lean.
      if (const GameObject* t = player_pick_target(e)) {
        const float dx = t->position.x - e.position.x;
        const float dy = t->position.y - e.position.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Scales down the lean towards a close target and keeps the divisor from falling below the
        // minimum distance. With a depth of 1 and a minimum of 4, a target 2 away gives 2/4 = 0.5,
        // and one 10 away gives 1.
        const float f = AtLeast(length, shape_tilt_depth) / AtLeast(length, shape_look_min_distance);
        forward = Vec4{dx * f, dy * f, shape_tilt_depth, 0.0f};
      }
      break;
    case ShapeKind::placed:
      if (e.build_transform(out)) {
        if (mat4_is_finite(out)) return out;
        LogFallbackOnce(e, record, "its class transform is not finite");
      } else {
        LogFallbackOnce(e, record, "its class places no shape");
      }
      // Also overwrites whatever a non-finite class transform left in `out`.
      return entity_flat_transform(out, e);
    default:
      return entity_flat_transform(out, e);
  }
  if (entity_oriented_transform(out, e.position, e.angle, forward, up)) return out;
  LogFallbackOnce(e, record, "its forward is zero or parallel to its up vector");
  return entity_flat_transform(out, e);
}

}  // namespace title
