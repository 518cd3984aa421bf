/*
 * Drives an enemy that coasts while its start delay lasts and then steers by adding to its own
 * velocity. The update works out velocity first, because the spin that ends it is taken from the
 * resulting speed; it writes no position itself. The pulse and angle it leaves behind feed the
 * drawing: pulse becomes the alpha of glow and edges, and angle enters through the shape
 * transform. All instances point at one outline table, which the first constructor fills.
 */
#include "objects/enemies/wobble_chaser.h"

#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/actor_services.h"
#include "objects/type_ids.h"
#include "objects/enemy_kill.h"
#include "objects/entity_shape.h"
#include "objects/object_draw.h"
#include "objects/player_queries.h"
#include "render/batch/glow_lines.h"
#include "render/batch/shape_draw.h"
#include "foundation/frame_clock.h"

namespace title {

Point2 wobble_chaser_outline[kWobbleChaserOutlinePoints];
uint8_t wobble_chaser_outline_built = 0;
float wobble_chaser_span = static_cast<float>(k_turn);

namespace {

// Stores separate segments, two points each, rather than a closed strip. Segment 0 runs from (14,
// 0) to the point a twelfth of the span on; segment 11 ends at 12/12 of the span, back at the
// start but for rounding. The end of one segment and the start of the next come from the same
// expression, so they meet exactly.
void BuildOutline() {
  const double r = wobble_chaser_outline_radius;
  for (int32_t i = 0; i < kWobbleChaserOutlinePoints / 2; ++i) {
    const double a = static_cast<double>(static_cast<float>(i) * wobble_chaser_span *
                                         wobble_chaser_outline_unit);
    const double b = static_cast<double>(static_cast<float>(i + 1) * wobble_chaser_span *
                                         wobble_chaser_outline_unit);
    wobble_chaser_outline[2 * i] = {static_cast<float>(r * std::cos(a)),
                                    static_cast<float>(r * std::sin(a))};
    wobble_chaser_outline[2 * i + 1] = {static_cast<float>(r * std::cos(b)),
                                        static_cast<float>(r * std::sin(b))};
  }
}

}  // namespace

WobbleChaser::WobbleChaser(const Point2& position_in, float launch_angle, float speed_factor)
    : Entity(position_in, kTypeWobbleChaser, kWobbleChaserShapeName),
      start_delay(wobble_chaser_start_delay) {
  // A random starting phase keeps chasers created together from pulsing in step. This draw comes
  // before the one for the spin sign, and swapping them changes what a given generator state
  // produces.
  pulse_phase = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit * wobble_chaser_span;
  flags |= kFlagHarmful | kFlagNoPlayerContact;
  const double a = launch_angle;
  // An angle of 0 with a factor of 1 gives (150, 0).
  velocity = {static_cast<float>(std::cos(a)) * speed_factor * wobble_chaser_launch_speed,
              static_cast<float>(std::sin(a)) * speed_factor * wobble_chaser_launch_speed};
  angle = launch_angle;
  colour = {wobble_chaser_colour_red, wobble_chaser_colour_green, 1.0f, 1.0f};
  radius = wobble_chaser_radius;
  spin_sign = (rng_next_u32(game_rng) & 1u) != 0 ? wobble_chaser_spin_flip : 1.0f;
  if (wobble_chaser_outline_built == 0) {
    BuildOutline();
    wobble_chaser_outline_built = 1;
  }
  outline_count = kWobbleChaserOutlinePoints;
  outline = wobble_chaser_outline;
  // Counts the object once; the Entity destructor takes the count back through the flag set here.
  object_mark_counted(*this);
}

void WobbleChaser::update() {
  GameObject* chase = player_pick_target(*this);
  // The update that uses up the delay just lifts the contact ban; steering begins with the
  // following one. Without a target the last branch is skipped too, so the velocity is neither
  // pulled nor damped.
  if (start_delay > 0.0f) {
    start_delay -= frame_time;
    if (!(start_delay > 0.0f)) flags &= ~kFlagNoPlayerContact;
  } else if (chase != nullptr) {
    const float dx = chase->position.x - position.x;
    const float dy = chase->position.y - position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // Inside 8 units the pull stops, which also keeps the divisions below away from a zero
    // distance.
    if (dist > wobble_chaser_near_distance) {
      // The pull is a fixed amount per update. With damping it levels off: v = (v + 12) * 0.9
      // settles at 108 along a steady direction, before drift.
      velocity.x += dx / dist * wobble_chaser_pull;
      velocity.y += dy / dist * wobble_chaser_pull;
    }
    kick_timer -= frame_time;
    if (!(kick_timer > 0.0f)) {
      rng_point_in_square(drift, game_rng, wobble_chaser_kick_size);
      // The random part varies the wait: a draw of 0.5 gives (1 + 0.5) * 0.5 = 0.75. Until then
      // the same drift is added on each hunting update.
      kick_timer = (1.0f + rng_float(game_rng, 1.0f)) * wobble_chaser_kick_interval;
    }
    velocity.x = (velocity.x + drift.x) * wobble_chaser_damping;
    velocity.y = (velocity.y + drift.y) * wobble_chaser_damping;
  }
  pulse_phase += wobble_chaser_pulse_step;
  // Swings between 0.7 and 1.3, so the alpha handed to the drawing can exceed 1.
  pulse = 1.0f + static_cast<float>(std::cos(static_cast<double>(pulse_phase))) *
                     wobble_chaser_pulse_depth;
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
  // Runs in the delay as well. A speed of 100 turns it by 2 * frame_time, in the direction of
  // spin_sign.
  angle += speed * spin_sign * frame_time * wobble_chaser_spin_rate;
}

void WobbleChaser::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

void WobbleChaser::kill(const KillInfo& info) {
  actor_services().emit_burst({position.x, position.y, 0.0f, 0.0f}, kWobbleChaserBurstCount,
                              wobble_chaser_burst_speed);
  // Zero suppress bits let all the shared kill steps run, with white debris.
  enemy_kill(this, info, 0);
}

// Replaces the base glow so that the sprite's alpha can carry the pulse; the base version passes
// 1. The appearing boost acts on the colour alone.
void WobbleChaser::pre_draw() {
  const ShapeRef* record = shape_record();
  if (record == nullptr) return;
  float gain = record->glow_intensity;
  if ((flags & kFlagAppearing) != 0) {
    gain *= 1.0f + static_cast<float>(std::fmod(
                       static_cast<double>(appear_progress * appear_ring_rate),
                       appear_ring_period)) *
                       wobble_chaser_appear_glow;
  }
  const Vec4 glow{record->glow_colour.r * gain, record->glow_colour.g * gain,
                  record->glow_colour.b * gain, pulse};
  draw_glow_sprite({position.x, position.y, 0.0f, 1.0f}, glow, record->glow_size);
}

void WobbleChaser::draw() {
  const Shape* edges = nullptr;
  Mat4 m;
  // False also covers the appearing state, where the call has already drawn the rings, so nothing
  // more may be drawn here.
  if (!entity_draw_begin(*this, 1, edges, m)) return;
  draw_shape_edges(m, edges, {1.0f, 1.0f, 1.0f, pulse}, 0);
}

}  // namespace title
