/*
 * Runs an enemy that aims, charges and halts, and decides which shots hurt it. Its update picks a
 * target, turns toward it, and adds thrust only while charging; state_timer serves the halted,
 * aiming and charging states in turn and is zeroed at each change. A charge ends when the aim is
 * lost for too long or a wall is met head on. Shots from behind go on to the message handling,
 * while other shots only push and turn it, setting the flash that draw shows and the pause that
 * holds its steering.
 */
#include "objects/enemies/charger.h"

#include <algorithm>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/actor_services.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/entity_shape.h"
#include "objects/object_lists.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "render/batch/shape_draw.h"
#include "foundation/frame_clock.h"
#include "render/view/intercept_point.h"

namespace title {

TunableFloat charger_thrust;
TunableFloat charger_deflect_push;
TunableFloat charger_deflect_kick;
TunableFloat charger_deflect_kick_falloff;
TunableFloat charger_deflect_pause;

// One throttle for all chargers, so several deflected at once share the same limit on the sound.
CueThrottle charger_deflect_cue;

// A chevron pointing along +x: armour plates at the nose and flanks, the open vent at the back.
const Point2 charger_outline_data[kChargerOutlinePoints] = {
    {9.0f, 0.0f},   {-6.0f, 7.0f},  {-6.0f, 7.0f},  {-3.0f, 0.0f},  {-3.0f, 0.0f},  {-6.0f, -7.0f},
    {-6.0f, -7.0f}, {9.0f, 0.0f},   {9.0f, 0.0f},   {7.0f, 5.0f},   {7.0f, 5.0f},   {3.0f, 8.0f},
    {9.0f, 0.0f},   {7.0f, -5.0f},  {7.0f, -5.0f},  {3.0f, -8.0f},  {3.0f, 8.0f},   {-6.0f, 7.0f},
    {3.0f, -8.0f},  {-6.0f, -7.0f}, {-3.0f, 0.0f},  {-8.0f, 2.0f},  {-8.0f, 2.0f},  {-8.0f, -2.0f},
    {-8.0f, -2.0f}, {-3.0f, 0.0f},  {5.0f, 0.0f},   {0.0f, 3.0f},   {0.0f, 3.0f},   {0.0f, -3.0f},
    {0.0f, -3.0f},  {5.0f, 0.0f},   {0.0f, 0.0f},   {-3.0f, 0.0f},
};
// The scaled copy that every charger's outline points to; the first constructor fills it and sets
// the flag below.
Point2 charger_outline[kChargerOutlinePoints];
uint8_t charger_outline_built = 0;

namespace {

double Atan2(float y, float x) { return std::atan2(static_cast<double>(y), static_cast<double>(x)); }

// The reduced difference between the direction from `from` to `to` and `angle`.
float AimError(const Point2& from, const Point2& to, float angle) {
  // Without the reduction a facing of 3.1 and a direction of -3.1 would differ by -6.2, although
  // they are only about 0.08 apart across the wrap.
  return angle_reduce(static_cast<float>(Atan2(to.y - from.y, to.x - from.x)) - angle);
}

// Where a charge steers: the point where it would meet the target at the lead speed (the target's
// position when no meeting lies ahead).
Point2 LeadPoint(const Charger& c, const GameObject& target) {
  Point2 aim;
  intercept_point(aim, c.position, c.velocity, target.position, target.velocity,
                  charger_lead_speed, 1.0f);
  return aim;
}

}  // namespace

GameObject* charger_construct(const Point2& position) { return world_alloc<Charger>(position); }

Charger::Charger(const Point2& position_in) : Entity(position_in, kTypeCharger, kChargerShapeName) {
  list_node.append_to(object_lists[kListChargers], this);
  flags |= kFlagEnemyStart;
  colour = {1.0f, 0.0f, 0.0f, 1.0f};
  radius = charger_radius;
  angle = (static_cast<float>(rng_next_u32(game_rng)) * k_rng_signed_unit - 1.0f) *
          charger_rear_offset;
  // At least one charger_delay_base plus a random share, so chargers made together need not charge
  // together.
  charge_delay =
      (1.0f + static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit) * charger_delay_base;
  if (charger_outline_built == 0) {
    for (int32_t i = 0; i < kChargerOutlinePoints; ++i) {
      charger_outline[i] = {charger_outline_data[i].x * charger_outline_scale,
                            charger_outline_data[i].y * charger_outline_scale};
    }
    charger_outline_built = 1;
  }
  outline_count = kChargerOutlinePoints;
  outline = charger_outline;
  object_mark_counted(*this);
}

// The node lives inside the object, so it has to leave the list before the memory goes.
Charger::~Charger() { list_node.unlink(); }

void Charger::update() {
  // May be null. Then an aiming charger neither turns nor advances its timer, and a charging one
  // gets no thrust and slows under the damping, both keeping their state.
  const GameObject* t = player_pick_target(*this);
  // Falls by a fixed step per update, whereas steer_pause below counts down in frame time.
  flash = std::max(flash - charger_flash_decay, 0.0f);
  steer_pause = std::max(steer_pause - frame_time, 0.0f);
  if (state == kHalted) {
    state_timer += frame_time;
    if (state_timer > charger_halt_time) {
      state_timer = 0.0f;
      state = kAiming;
      charge_delay = charger_delay_base + rng_float(game_rng, charger_delay_base);
    }
  } else if (state == kAiming && t != nullptr) {
    const float e = AimError(position, t->position, angle);
    // The turn is proportional to the error, within limits per update; the tolerance test below
    // uses the error from before this turn.
    angle += std::clamp(e * charger_turn_gain, charger_turn_min, charger_turn_max);
    if (std::fabs(e) < charger_aim_tolerance) {
      state_timer += frame_time;
      if (state_timer > charge_delay) {
        actor_play_cue_at(kCueChargerCharge, position.x);
        state_timer = 0.0f;
        state = kCharging;
      }
    } else {
      // Time off aim drains the timer instead of clearing it, so a short slip costs only about
      // twice its length.
      state_timer = std::max(state_timer - frame_time, 0.0f);
    }
  }
  // The thrust takes the facing before this update's steering.
  const auto s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const auto c = static_cast<float>(std::cos(static_cast<double>(angle)));
  // Not chained to the branches above, so a charger that has just finished aiming steers and
  // thrusts in the same update.
  if (state == kCharging && t != nullptr) {
    const float e = AimError(position, LeadPoint(*this, *t), angle);
    // During the pause after a deflection only the steering stops; the thrust and the off-aim
    // timing go on.
    if (!(steer_pause > 0.0f)) angle += std::clamp(e, charger_steer_min, charger_steer_max);
    if (std::fabs(e) > charger_off_aim) {
      state_timer += frame_time;
      if (state_timer > charger_lost_time) {
        state = kHalted;
        state_timer = 0.0f;
      }
    } else {
      state_timer = std::max(state_timer - frame_time, 0.0f);
    }
    // Applied even in the update that has just switched to kHalted, as the state is not tested
    // again.
    const float thrust = tunable_read(charger_thrust);
    velocity.x += c * thrust;
    velocity.y += s * thrust;
  }
  // Damping after the thrust gives a charge its top speed, thrust * d / (1 - d) for a damping d
  // below 1: a thrust of 10 with a damping of 0.9 would level off at 90.
  velocity.x *= charger_damping;
  velocity.y *= charger_damping;
  entity_separate_same_type(*this, radius, 1.0f);
}

void Charger::after_move() { entity_grid_update(*this); }

void Charger::wall_contact(const Point2& normal) {
  if (state == kCharging) {
    const double a = angle;
    // The facing projected on the wall normal: facing (1, 0) against a normal of (-1, 0) gives -1,
    // and running along the wall gives 0. Only a value below charger_head_on halts the charge; the
    // reflection follows either way.
    const auto into = static_cast<float>(std::cos(a)) * normal.x +
                      static_cast<float>(std::sin(a)) * normal.y;
    if (into < charger_head_on) {
      state = kHalted;
      state_timer = 0.0f;
    }
  }
  enemy_wall_reflect(*this, normal);
}

// Needs both tests to pass: the shot lies within the arc around the rear direction, and it flies
// against that direction. With the rear at (-1, 0), a shot moving along (1, 0) gives a dot product
// of -1 and counts, while one moving along (-1, 0) is leaving and does not.
bool charger_rear_hit(const Charger& charger, const Point2& shot_position,
                      const Point2& shot_velocity) {
  const float dir = static_cast<float>(Atan2(shot_position.y - charger.position.y,
                                             shot_position.x - charger.position.x));
  const float rear = charger.angle + charger_rear_offset;
  if (!(std::fabs(angle_reduce(rear - dir)) < charger_arc_half_width)) return false;
  const float speed = std::sqrt(shot_velocity.x * shot_velocity.x +
                                shot_velocity.y * shot_velocity.y);
  // A shot at rest flies toward nothing.
  if (!(speed >= charger_min_length)) return false;
  const double r = rear;
  return static_cast<float>(std::cos(r)) * (shot_velocity.x / speed) +
             static_cast<float>(std::sin(r)) * (shot_velocity.y / speed) <
         0.0f;
}

void Charger::hit(const KillInfo& info) {
  const GameObject* shot = info.source;
  // Without a shot there is no direction to judge: it dies like any other cause.
  if (info.cause != kCauseProjectile || shot == nullptr ||
      charger_rear_hit(*this, shot->position, shot->velocity)) {
    object_send_message(*this, info);
    return;
  }
  // Deflected: pushed along the shot and off to the side it was struck from.
  const Point2& v = shot->velocity;
  const float dx = position.x - shot->position.x, dy = position.y - shot->position.y;
  const float d_length = std::sqrt(dx * dx + dy * dy);
  const float v_length = std::sqrt(v.x * v.x + v.y * v.y);
  float cross = 0.0f;  // a shot on the centre, or at rest, strikes no side
  if (d_length >= charger_min_length && v_length >= charger_min_length) {
    // The sine of the angle between the shot's flight and the line to the centre: 0 for a shot
    // aimed at the centre, near 1 in size for a graze. A shot at (-3, 4) flying along (1, 0) at a
    // charger on the origin gives -0.8.
    cross = (dy / d_length) * (v.x / v_length) - (dx / d_length) * (v.y / v_length);
  }
  const float side = cross > 0.0f ? charger_side_flip : 1.0f;
  const float blend = std::fabs(cross) * charger_side_blend;
  const float push = tunable_read(charger_deflect_push);
  // Mixes the shot's velocity with its quarter turn. In that example side is 1, so the turned part
  // points along -y, away from the shot's path, with a weight of 0.8 * charger_side_blend.
  velocity.x += ((1.0f - blend) * v.x + blend * side * v.y) * push;
  velocity.y += ((1.0f - blend) * v.y - blend * side * v.x) * push;
  // Holds the steering so that the next updates do not at once undo the kick given below.
  steer_pause = tunable_read(charger_deflect_pause);
  if (const GameObject* t = player_pick_target(*this)) {
    const float e = AimError(position, LeadPoint(*this, *t), angle);
    // The kick is strongest when the charger is on aim and shrinks with the error: a kick of 0.6
    // with a falloff of 2 turns it by 0.3 at an error of 0.5. The lead point already uses the
    // velocity changed by the push.
    const float k = tunable_read(charger_deflect_kick) /
                    (1.0f + std::fabs(e) * tunable_read(charger_deflect_kick_falloff));
    // The sign is opposite to the steering's, so the kick turns the nose away from the lead point.
    angle += e >= 0.0f ? -k : k;
  }
  flash = 1.0f;
  // The throttle limits the sound alone; the push, kick and flash apply to every deflection.
  if (charger_deflect_cue.ready()) actor_play_cue(kCueWallContact);
}

void Charger::draw() {
  const Shape* edges = nullptr;
  Mat4 m;
  // Supplies the edges and matrix used below; when it returns false nothing is drawn.
  if (!entity_draw_begin(*this, 2, edges, m)) return;
  // The two edge groups brighten by different amounts: both are at 1 without a flash, and at full
  // flash the first reaches 1 + charger_flash_glow and the second 2.
  const float g0 = 1.0f + flash * charger_flash_glow;
  const float g1 = 1.0f + flash;
  draw_shape_edges(m, edges, {g0, g0, g0, 1.0f}, 0);
  draw_shape_edges(m, edges, {g1, g1, g1, 1.0f}, 1);
}

}  // namespace title
