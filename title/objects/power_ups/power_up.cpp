/*
 * Runs a floating pickup from construction to expiry. The constructor joins the PowerUp list and
 * draws a random angle and drift; each update then ages it, damps high speed and turns it, and
 * once its life is over bursts the shape into debris and queues the deletion. Drawing and bursting
 * share one transform, built from the velocity, the angle and the shape's up vector, so debris
 * leaves from the pose that is drawn.
 */
#include "objects/power_ups/power_up.h"

#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/type_ids.h"
#include "objects/entity_shape.h"
#include "objects/power_ups/power_up_hooks.h"
#include "objects/object_calls.h"
#include "objects/object_draw.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "render/batch/glow_lines.h"
#include "render/batch/shape_draw.h"
#include "foundation/frame_clock.h"
#include "foundation/mat4.h"
#include "world/effects.h"

namespace title {

// Points pair up into segments, so each corner appears twice, as the end of one segment and the
// start of another.
const Point2 power_up_outline[kPowerUpOutlinePoints] = {
    {-12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, 12.0f},
    {12.0f, 12.0f},   {-12.0f, 12.0f}, {-12.0f, 12.0f}, {-12.0f, -12.0f},
    {0.0f, -7.0f},    {7.0f, 0.0f},    {7.0f, 0.0f},    {0.0f, 7.0f},
    {0.0f, 7.0f},     {-7.0f, 0.0f},   {-7.0f, 0.0f},   {0.0f, -7.0f},
};

namespace {

const Shape* EdgeData(const PowerUp& p) {
  const auto* record = p.shape.resolve_as<const ShapeRef>();
  return record != nullptr ? record->shape.resolve_as<const Shape>() : nullptr;
}

}  // namespace

PowerUp::PowerUp(const Point2& position_in, int32_t kind_in)
    : GameObject(position_in, kTypePowerUp), kind(kind_in), shape(default_handle()) {
  class_node.append_to(object_lists[kListPowerUps], this);
  module_find_export(&shape, power_up_shape_name);
  flags |= kFlagAppearing | kFlagCustomDraw | kFlagFieldExempt;
  // The angle's word comes before the velocity's; swapping the draws would change the start values
  // a given generator state produces.
  const uint32_t word = rng_next_u32(game_rng);
  angle = static_cast<float>(word) * random_word_scale * power_up_start_angle_range;
  rng_point_in_square(velocity, game_rng, power_up_start_speed);
  colour = {power_up_start_red, power_up_start_green, 0.0f, appear_ring_rate};
  size = {1.0f, 1.0f};
  radius = power_up_radius;
  outline_count = kPowerUpOutlinePoints;
  outline = power_up_outline;
}

PowerUp::~PowerUp() { class_node.unlink(); }

GameObject* power_up_construct(const Point2& position, int32_t kind) {
  return world_alloc<PowerUp>(position, kind);
}

void power_up_spawn(int32_t argument) {
  (void)argument;
  // The allocation is decided before the point is drawn: a failed one draws nothing.
  if (!world_alloc_decide_next()) return;
  Point2 at{0.0f, 0.0f};
  arena_point_away_from_players(at, power_up_clearance);
  power_up_construct(at, kPowerUpEffect);
  world_alloc_forget_decision();
}

void PowerUp::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

Mat4& power_up_transform(Mat4& out, const PowerUp& p) {
  const auto* record = p.shape.resolve_as<const ShapeRef>();
  // Without the record there is no up vector, so this case also ends in the flat placement.
  if (record != nullptr) {
    const Vec4 forward{p.velocity.x, p.velocity.y, shape_tilt_depth, 0.0f};
    const Vec4 up{record->up.x, record->up.y, record->up.z, 0.0f};
    if (entity_oriented_transform(out, p.position, p.angle, forward, up)) return out;
  }
  // No frame along the velocity: lie flat, turned by the angle.
  Mat4 turn;
  mat4_from_axis_angle(turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, p.angle);
  mat4_copy_with_translation(out, turn, Vec4{p.position.x, p.position.y, 0.0f, 0.0f});
  return out;
}

void PowerUp::update() {
  age += frame_time;
  if (age >= power_up_life) {
    if (const Shape* edges = EdgeData(*this)) {
      Mat4 t;
      object_debris(power_up_transform(t, *this), edges, position, Point2{0.0f, 0.0f}, colour);
    }
    // Deferred, because the damping and spin below still use the object.
    object_defer_delete(this);
  }
  // The factor applies per update, not per second: 400 units per second becomes 360, 324, then
  // 291.6, where damping stops.
  if (velocity.x * velocity.x + velocity.y * velocity.y > power_up_fast_speed_sq) {
    velocity.x *= power_up_fast_damping;
    velocity.y *= power_up_fast_damping;
  }
  const float a = std::fma(frame_time, power_up_spin_rate, angle);
  const double t = static_cast<double>(a) * static_cast<double>(full_turn_inverse);
  // Taking off the nearest whole number of turns keeps the angle within half a turn of zero: 7.0
  // radians is about 1.114 turns, n is 1, and about 0.717 is left.
  const double n = std::nearbyint(t);
  angle = static_cast<float>((t - n) * static_cast<double>(full_turn));
}

void PowerUp::draw() {
  effect_colour_cycle(colour, Vec4{position.x, position.y, 0.0f, 1.0f},
                      angle + power_up_colour_phase);
  draw_glow_sprite(Vec4{position.x, position.y, 0.0f, 1.0f}, colour, power_up_glow_size);
  // The glow is already drawn, so a PowerUp whose shape does not resolve still shows.
  if (shape.resolve_as<const ShapeRef>() == nullptr) return;
  const Shape* edges = EdgeData(*this);
  Mat4 t;
  power_up_transform(t, *this);
  if ((flags & kFlagAppearing) == 0) {
    draw_shape_edges(t, edges, colour, 0);
    return;
  }
  entity_draw_appear_rings(*this, edges, t, 1, colour);
}

}  // namespace title
