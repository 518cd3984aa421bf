/*
 * Runs an enemy that turns bullet hits into motion and lost charge instead of dying from them.
 * hit() sorts what struck it: a projectile goes on to impact(), which adds spin, push and flash
 * and takes a unit of charge, while other causes go straight to kill(). update() steers, turns,
 * recovers the charge and derives the colour from it, so the colour shows how close the enemy is
 * to dying in wall_contact(). The constructor and destructor keep spinner_count in step with the
 * live objects.
 */
#include "objects/enemies/spinner.h"

#include <cmath>

#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/game_state.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "render/view/intercept_point.h"
#include "foundation/mat4.h"

namespace title {

int32_t spinner_count = 0;

static_assert(spinner_radius <= entity_radius_bound);

// Points are listed in pairs, one segment to a pair, so a corner shared by two segments appears
// twice.
const Point2 spinner_outline[kSpinnerOutlinePoints] = {
    {-12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, 12.0f},
    {12.0f, 12.0f},   {-12.0f, 12.0f}, {-12.0f, 12.0f}, {-12.0f, -12.0f},
    {0.0f, -12.0f},   {12.0f, 0.0f},   {12.0f, 0.0f},   {0.0f, 12.0f},
    {0.0f, 12.0f},    {-12.0f, 0.0f},  {-12.0f, 0.0f},  {0.0f, -12.0f},
    {-6.0f, -6.0f},   {6.0f, -6.0f},   {6.0f, -6.0f},   {6.0f, 6.0f},
    {6.0f, 6.0f},     {-6.0f, 6.0f},   {-6.0f, 6.0f},   {-6.0f, -6.0f},
    {0.0f, -6.0f},    {6.0f, 0.0f},    {6.0f, 0.0f},    {0.0f, 6.0f},
    {0.0f, 6.0f},     {-6.0f, 0.0f},   {-6.0f, 0.0f},   {0.0f, -6.0f},
    {-12.0f, -12.0f}, {-6.0f, -6.0f},  {12.0f, -12.0f}, {6.0f, -6.0f},
    {12.0f, 12.0f},   {6.0f, 6.0f},    {-12.0f, 12.0f}, {-6.0f, 6.0f},
    {0.0f, -12.0f},   {0.0f, -6.0f},   {12.0f, 0.0f},   {6.0f, 0.0f},
    {0.0f, 12.0f},    {0.0f, 6.0f},    {-12.0f, 0.0f},  {-6.0f, 0.0f},
};

namespace {

// A colour term: the ceiling at 1 or more, the floor when not above 0.
float ClampColour(float x) {
  if (x - 1.0f >= 0.0f) return static_cast<float>(spinner_colour_ceiling);
  if (x > 0.0f) return x;
  return static_cast<float>(spinner_clamp_floor);
}

void Steer(Spinner& s) {
  const PlayerBase* p = player_nearest_alive(s);
  if (p != nullptr) {
    Point2 aim;
    intercept_point(aim, s.position, s.velocity, p->position, p->velocity, spinner_aim_speed,
                    1.0f);
    const float dx = aim.x - s.position.x;
    const float dy = aim.y - s.position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // Besides stopping the chase close to the aim point, this keeps 1 / dist away from a division
    // by zero.
    if (dist > spinner_chase_min_distance) {
      s.velocity.x += dx * (1.0f / dist) * spinner_chase_accel;
      s.velocity.y += dy * (1.0f / dist) * spinner_chase_accel;
    }
  }
  // Damping runs with or without a player. Under steady thrust the speed settles where (v + 8) x
  // 0.96 = v, which is 192.
  s.velocity.x *= spinner_damping;
  s.velocity.y *= spinner_damping;
}

}  // namespace

float spinner_clamp_charge(float c) {
  if (c - spinner_charge_full >= 0.0f) return static_cast<float>(spinner_charge_cap);
  // The negated test also sends NaN to the floor; c <= 0 would let it through and it would stay in
  // the charge.
  if (!(c > 0.0f)) return static_cast<float>(spinner_clamp_floor);
  return c;
}

Spinner::Spinner(const Point2& position_in)
    : Entity(position_in, kTypeSpinner, spinner_shape_name) {
  flags |= kFlagHarmful | kFlagAppearing;
  radius = spinner_radius;
  const uint32_t w = rng_next_u32(game_rng);
  const float signed_fraction = static_cast<float>(w) * random_signed_scale - 1.0f;
  angle = signed_fraction * spinner_angle_range;
  colour = {0.0f, spinner_green_offset, 1.0f, 1.0f};
  outline_count = kSpinnerOutlinePoints;
  outline = spinner_outline;
  // The header gives charge no default, so it has to be set here before the first update reads it.
  charge = spinner_charge_full;
  object_mark_counted(*this);
  spinner_count += 1;
}

Spinner::~Spinner() { spinner_count -= 1; }

void Spinner::update() {
  const bool free_mode = game_state.game_mode == kSpinnerFreeMode;
  // The velocity damping lives in Steer, so free mode skips that as well as the homing.
  if (!free_mode) Steer(*this);
  angle += spin;
  spin *= spinner_spin_damping;
  // Two quick hits from full leave 1; climbing back to the wall threshold of 1.5 takes about 50
  // updates at 0.01, or 25 in free mode.
  charge = spinner_clamp_charge(
      charge + (free_mode ? spinner_charge_recovery_mode7 : spinner_charge_recovery));
  const float f = impact_flash;
  // Red is 0 down to charge 2, 0.5 at 1.5 and full from 1 down. The flash is added outside the
  // clamp, so channels can pass 1: green is 1.3 on the first update after a hit.
  colour = {f + ClampColour(spinner_colour_slope * (spinner_red_pivot - charge)),
            f + spinner_green_offset,
            f + ClampColour(spinner_colour_slope * (charge - wall_bounce_factor)), 1.0f};
  // Decayed after the colour has used it, so a new flash shows once at full strength.
  impact_flash *= spinner_flash_decay;
  entity_separate_same_type_or_players(*this, radius, spinner_red_pivot);
}

void Spinner::hit(const KillInfo& info) {
  if (info.cause != kCauseProjectile) {
    kill(info);
    return;
  }
  // An attacker that is not a player leaves the earlier shooter in place, and wall_contact()
  // credits that one.
  if (info.attacker != nullptr && info.attacker->type_id == kTypePlayer) target = info.attacker;
  if (info.source != nullptr) impact(info.source);
}

void Spinner::impact(GameObject* shot) {
  if (shot == nullptr) return;
  const Point2 v = shot->velocity;
  const float rx = position.x - shot->position.x;
  const float ry = position.y - shot->position.y;
  const float v_len = std::sqrt(v.x * v.x + v.y * v.y);
  const float r_len = std::sqrt(rx * rx + ry * ry);
  // Without a direction for the bullet or for the offset there is no off-centre factor; the
  // unguarded quotient would leave NaN in the spin and the velocity for good.
  float m = 0.0f;
  if (v_len > 0.0f && r_len > 0.0f) {
    // Cross product of the two unit vectors, the sine of the angle between path and offset, within
    // -1 to 1. A dead-centre hit gives 0.
    m = (v.x / v_len) * (ry / r_len) - (rx / r_len) * (v.y / v_len);
    if (!std::isfinite(m)) m = 0.0f;
  }
  spin += m * tunable_read(spinner_spin_per_offset);
  const float s = spinner_colour_slope * m;
  const float k =
      game_state.game_mode == kSpinnerFreeMode ? tunable_read(spinner_push_mode7) : spinner_push_factor;
  // Blends the bullet's velocity with its quarter turn (-v.y, v.x) by s. Velocity (600, 0) and
  // offset (8, 6) give m = 0.6, a blend of (240, 360) and, at factor 0.05, a push of (12, 18).
  velocity.x += (v.x + s * (-v.y - v.x)) * k;
  velocity.y += (v.y + s * (v.x - v.y)) * k;
  impact_flash = 1.0f;
  charge = spinner_clamp_charge(charge - 1.0f);
}

void Spinner::wall_contact(const Point2& n) {
  if (game_state.game_mode != kSpinnerFreeMode && charge < spinner_wall_death_charge) {
    // With no recorded shooter it names itself as the attacker.
    kill(KillInfo{this, target != nullptr ? target : this, kCauseProjectile});
    return;
  }
  // k scales the normal by the speed into the wall, so n has to be of unit length. The damping
  // below then slows both components, not just the reflected one.
  const float k = (velocity.x * n.x + velocity.y * n.y) * wall_bounce_factor;
  velocity.x = (velocity.x - n.x * k) * spinner_wall_damping;
  velocity.y = (velocity.y - n.y * k) * spinner_wall_damping;
}

bool Spinner::build_transform(Mat4& out) {
  vec_transform_affine(out, mat4_identity(), Vec4{radius, radius, radius, 1.0f});
  // The position is added after the scaling, so the radius does not multiply it.
  out.m[12] += position.x;
  out.m[13] += position.y;
  return true;
}

GameObject* spinner_construct(const Point2& position) { return world_alloc<Spinner>(position); }

}  // namespace title
