/*
 * Steers a spinning enemy by adding small changes to its velocity. The constructor draws the spin
 * and a launch velocity; each update then adds a pull toward the target and a random kick, eases
 * the resulting speed toward the cruising speed and separates it from its own type. The transform
 * is built from the same state: angle gives the turn, the sign of spin the mirroring and velocity
 * the lean.
 */
#include "objects/enemies/spin_homer.h"

#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/type_ids.h"
#include "objects/player_queries.h"
#include "foundation/mat4.h"

namespace title {

TunableVec4 spin_homer_colour;

// A pinwheel of four right-angled blades around the centre.
const Point2 spin_homer_outline[kSpinHomerOutlinePoints] = {
    {0.0f, 0.0f},    {14.0f, 0.0f},  {14.0f, 0.0f},   {14.0f, 14.0f},  {14.0f, 14.0f},  {0.0f, 0.0f},
    {0.0f, 0.0f},    {0.0f, 14.0f},  {0.0f, 14.0f},   {-14.0f, 14.0f}, {-14.0f, 14.0f}, {0.0f, 0.0f},
    {0.0f, 0.0f},    {-14.0f, 0.0f}, {-14.0f, 0.0f},  {-14.0f, -14.0f}, {-14.0f, -14.0f}, {0.0f, 0.0f},
    {0.0f, 0.0f},    {0.0f, -14.0f}, {0.0f, -14.0f},  {14.0f, -14.0f}, {14.0f, -14.0f},  {0.0f, 0.0f},
};

namespace {

// v += step x d / |d|; nothing when d is too short to give a direction.
void AddAlong(Point2& v, const Point2& d, float step) {
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // Written as a negated test so that a NaN length is rejected too. Without it, a zero length
  // would divide by zero.
  if (!(length >= spin_homer_min_length)) return;
  v.x += step * d.x / length;
  v.y += step * d.y / length;
}

// v += a random point of the square of half-size h (y drawn first).
void AddKick(Point2& v, float h) {
  Point2 kick;
  rng_point_in_square(kick, game_rng, h);
  v.x += kick.x;
  v.y += kick.y;
}

}  // namespace

void spin_homer_relax_speed(Point2& velocity) {
  const float s = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
  // At rest there is no direction to keep.
  if (!(s >= spin_homer_min_length)) return;
  // Speed 50 becomes 50 + 0.05 x 40 = 52, and 130 becomes 128. Scaling both components by relaxed
  // / s then changes the length but not the direction.
  const float relaxed = std::fma(spin_homer_cruise_speed - s, spin_homer_speed_relax, s);
  const float f = relaxed / s;
  velocity = {velocity.x * f, velocity.y * f};
}

SpinHomer::SpinHomer(const Point2& position_in)
    : Entity(position_in, kTypeSpinHomer, kSpinHomerShapeName) {
  radius = spin_homer_radius;
  flags |= kFlagEnemyStart;
  size = {spin_homer_size, spin_homer_size};
  enemy_colour_refresh(*this, spin_homer_colour);
  outline_count = kSpinHomerOutlinePoints;
  outline = spin_homer_outline;
  const float u1 = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit;
  // The spin lies between 0.05 and 0.10 radians per update: u1 = 0.5 gives 0.075.
  spin = std::fma(u1, spin_homer_spin_range, spin_homer_spin_min);
  const float u2 = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit;
  if (u2 > spin_homer_mirror_chance) {
    // spin_homer_transform looks only at the sign of spin, not at size.x, so both are flipped
    // here.
    spin = -spin;
    size.x = -size.x;
  }
  if (const GameObject* t = player_pick_target(*this)) {
    // A target exactly here gives no launch direction: only the kick below moves it.
    AddAlong(velocity, Point2{t->position.x - position_in.x, t->position.y - position_in.y},
             spin_homer_launch_speed);
  }
  AddKick(velocity, spin_homer_launch_speed);
  object_mark_counted(*this);
}

void SpinHomer::update() {
  enemy_colour_refresh(*this, spin_homer_colour);
  angle += spin;
  if (const GameObject* t = player_pick_target(*this)) {
    AddAlong(velocity, Point2{t->position.x - position.x, t->position.y - position.y},
             spin_homer_pull);
  }
  // The kick comes before the relaxing, which leaves a velocity of zero alone: the kick is what
  // gets a resting one moving again. Relaxing last also makes it act on the sum of pull and kick.
  AddKick(velocity, spin_homer_kick_size);
  spin_homer_relax_speed(velocity);
  entity_separate_same_type(*this, radius, 1.0f);
}

void SpinHomer::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

bool SpinHomer::build_transform(Mat4& out) {
  const ShapeRef* record = shape_record();
  // Without a shape record there is no up vector to lean about, so out is left untouched and false
  // is returned.
  if (record == nullptr) return false;
  spin_homer_transform(out, *this, Vec4{record->up.x, record->up.y, record->up.z, 0.0f});
  return true;
}

void spin_homer_transform(Mat4& out, const SpinHomer& homer, const Vec4& up) {
  Mat4 turn;
  mat4_from_axis_angle(turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, homer.angle);
  if (homer.spin > 0.0f) {
    // The first four elements are the first row, so this flips one axis of the shape before the
    // lean is applied.
    for (int i = 0; i < 4; ++i) turn.m[i] *= spin_homer_mirror;
  }
  Mat4 basis;
  // The forward vector is the velocity with a fixed z of 150, so it has a direction even at rest.
  // At the cruising speed of 90 it leans about 31 degrees from the z axis, and more when faster.
  mat4_orthonormal_basis(basis, Vec4{homer.position.x, homer.position.y, 0.0f, 1.0f},
                         Vec4{homer.velocity.x, homer.velocity.y, spin_homer_tilt_depth, 0.0f},
                         up);
  mat4_multiply(out, turn, basis);
}

}  // namespace title
