/*
 * Gives a shot its whole life, from muzzle to removal. The constructor enters it in the bullet
 * list and the bullet cell grid, and the destructor takes it out of both. Each update() stores
 * where the frame's segment starts, after_move() refiles the shot under its new cell, and the hit
 * pass later reads that segment and calls on_hit(). A wall contact is carried by `spent` to the
 * next update(), which bursts the shot and asks for its deletion.
 */
#include "objects/player/bullet.h"

#include <cassert>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/tunable_sane.h"
#include "objects/actor_math.h"
#include "objects/actor_services.h"
#include "objects/cue_throttle.h"
#include "objects/type_ids.h"
#include "objects/world_alloc.h"
#include "render/batch/glow_lines.h"

namespace title {

TunableFloat bullet_glow_size;

// A thin dart along +x, nose at (8, 0).
const Point2 shot_outline[kShotOutlinePoints] = {
    {-8.0f, -1.5f}, {8.0f, 0.0f}, {8.0f, 0.0f}, {-8.0f, 1.5f}, {-8.0f, 1.5f}, {-8.0f, -1.5f},
};
Point2 ring_outline_table[kRingOutlinePoints];
uint8_t ring_outline_built = 0;

namespace {

AlternatingCue shell_cue{kCueShellDeflectA, kCueShellDeflectB};

// Writes five segments as point pairs, each starting where the last one ended. With k = 0 the
// segment runs from (5, 0) to about (1.55, 4.76); k = 4 ends a full turn later and closes the
// ring.
void BuildRingOutline() {
  for (int32_t k = 0; k < kRingOutlinePoints / 2; ++k) {
    const double a0 = static_cast<double>(k) * ring_outline_step;
    const double a1 = static_cast<double>(k + 1) * ring_outline_step;
    ring_outline_table[2 * k] = {ring_outline_radius * static_cast<float>(std::cos(a0)),
                                 ring_outline_radius * static_cast<float>(std::sin(a0))};
    ring_outline_table[2 * k + 1] = {ring_outline_radius * static_cast<float>(std::cos(a1)),
                                     ring_outline_radius * static_cast<float>(std::sin(a1))};
  }
}

// A look of 1 to 4 replaces the kind's colour, even for an enemy shot; another value keeps `own`.
Vec4 LookColour(int32_t look, const Vec4& own) {
  switch (look) {
    case 1: return {1.0f, shot_tint_mid, shot_tint_low, 1.0f};
    case 2: return {shot_tint_low, shot_tint_mid, 1.0f, 1.0f};
    case 3: return {1.0f, 1.0f, shot_tint_low, 1.0f};
    case 4: return {shot_tint_low, 1.0f, shot_tint_mid, 1.0f};
    default: return own;
  }
}

}  // namespace

Bullet::Bullet(const Point2& start, const Point2& base_velocity, uint32_t kind_in, int32_t look,
               float angle_in, float speed_in)
    : GameObject(start, kTypeBullet), kind(kind_in), grid_push_radius(shot_grid_push),
      speed(speed_in) {
  list_node.append_to(object_lists[kListBullets], this);
  cell_grid_node_init(grid_node, this);
  if (ring_outline_built == 0) {
    BuildRingOutline();
    ring_outline_built = 1;
  }
  angle = angle_in;
  flags |= kFlagPreDraw | kFlagAfterMove | kFlagAlwaysMoves;
  radius = shot_radius;
  size = {shot_size, shot_size};
  // Taken from the aim angle, before `angle` may be replaced by the flight direction, so the
  // muzzle offset below follows the aim.
  const float c = static_cast<float>(std::cos(static_cast<double>(angle_in)));
  const float s = static_cast<float>(std::sin(static_cast<double>(angle_in)));
  if (kind == kBulletEnemy) {
    flags |= kFlagEnemyShot;
    // The base velocity is left out here, so the launch velocity has exactly the length `speed`,
    // which update() later restores.
    velocity = {speed * c, speed * s};
    colour = {enemy_shot_red, enemy_shot_green, enemy_shot_blue, enemy_shot_alpha};
    radius = enemy_shot_radius;
    size = {1.0f, 1.0f};
    grid_push_radius = enemy_shot_grid_push;
    ring_outline = 1;
  } else {
    // Adding the base velocity can turn the flight away from the aim. Speed 10 along +x with a
    // base of (0, 10) flies at 45 degrees, so the angle is derived again from the sum. `speed`
    // stays 10 although the shot covers about 14.1.
    velocity = {speed * c + base_velocity.x, speed * s + base_velocity.y};
    angle = static_cast<float>(std::atan2(static_cast<double>(velocity.y),
                                          static_cast<double>(velocity.x)));
    colour = {1.0f, shot_tint_a, shot_tint_low, 1.0f};
    if (kind == kBulletCentre) pull_factor = shot_pull_2;
  }
  colour = LookColour(look, colour);
  if (kind != kBulletEnemy) {
    position.x += shot_muzzle_offset * c;
    position.y += shot_muzzle_offset * s;
  }
  // Set after the muzzle offset, so a hit pass that runs before the first update() finds a segment
  // of no length instead of one from the world origin.
  prev_x = position.x;
  prev_y = position.y;
  cell_grid_relink(bullet_cell_grid, grid_node, position.x, position.y);
  if (ring_outline != 0) {
    outline_count = kRingOutlinePoints;
    outline = ring_outline_table;
  } else {
    outline_count = kShotOutlinePoints;
    outline = shot_outline;
  }
}

Bullet::~Bullet() {
  cell_grid_unlink(grid_node);
  list_node.unlink();
}

// A spent shot gets no new segment start. Between the wall contact and this call a gate bounce can
// still clear `spent`, and the shot then flies on.
void Bullet::update() {
  if (spent != 0) {
    actor_services().emit_burst({position.x, position.y, 0.0f, 0.0f}, kShotBurstCount,
                                shot_burst_speed);
    object_defer_delete(this);
    return;
  }
  prev_x = position.x;
  prev_y = position.y;
  if (kind == kBulletEnemy) {
    // The enemy shot keeps its launch speed whatever pushes it; only its direction changes.
    const double v = std::sqrt(static_cast<double>(velocity.x) * velocity.x +
                               static_cast<double>(velocity.y) * velocity.y);
    if (v > enemy_shot_min_speed) {
      // Rescales to the launch speed: with speed 10, a velocity of (12, 16) has length 20, so k is
      // 0.5 and the result is (6, 8). At a length of 1 or less the velocity is left alone, which
      // also avoids dividing by zero.
      const float k = static_cast<float>(speed / v);
      velocity.x *= k;
      velocity.y *= k;
    }
  }
}

void Bullet::after_move() { cell_grid_relink(bullet_cell_grid, grid_node, position.x, position.y); }

void Bullet::pre_draw() {
  const Vec4 glow{colour.x * shot_glow_gain, colour.y * shot_glow_gain, colour.z * shot_glow_gain,
                  colour.w * shot_glow_gain};
  draw_glow_sprite({position.x, position.y, 0.0f, 1.0f}, glow, radius * tunable_sane(bullet_glow_size));
}

// The first contact marks the shot and plays the cue. A second one while it is still marked asks
// for deletion directly, with no further cue.
void Bullet::wall_contact(const Point2& normal) {
  (void)normal;
  if (spent != 0) {
    object_defer_delete(this);
    return;
  }
  spent = 1;
  actor_play_cue_at(kCueShotHitsWall, position.x);
}

// Runs after the struck entity was told, so dead() already reflects this hit: a shell that it
// killed consumes the shot, while one still alive can deflect it. A dividing pair lets the shot
// continue.
void Bullet::on_hit(GameObject& hit) {
  if (hit.type_id == kTypeDividingPair) return;
  if (hit.type_id == kTypeProximityShell && !hit.dead()) {
    const float dx = position.x - hit.position.x;
    const float dy = position.y - hit.position.y;
    const float d2 = dx * dx + dy * dy;
    // Compares squares, so 16 means within 4 units of the centre. Returning here also keeps d
    // above zero for the division below.
    if (d2 <= shell_core_sq) {
      object_defer_delete(this);
      return;
    }
    const float d = std::sqrt(d2);
    const Point2 n{dx / d, dy / d};
    // Places the shot just outside the shell along the contact normal. For a shell of radius 20
    // and a shot of radius 4 that is 25 units from the centre, one more than touching.
    const float out = hit.radius + radius + shell_margin;
    position = {hit.position.x + n.x * out, hit.position.y + n.y * out};
    // Reflects only a velocity that points inward; reflecting one that already leaves would send
    // the shot back into the shell.
    if (velocity.x * n.x + velocity.y * n.y < 0.0f) {
      velocity_reflect(velocity, n);
      angle = static_cast<float>(std::atan2(static_cast<double>(velocity.y),
                                            static_cast<double>(velocity.x)));
      shell_cue.play();
    }
    return;
  }
  object_defer_delete(this);
}

Bullet* bullet_spawn(const Point2& start, const Point2& base_velocity, uint32_t kind,
                     int32_t look, float angle, float speed) {
  return world_alloc<Bullet>(start, base_velocity, kind, look, angle, speed);
}

// The world's reader: a shot dents the grid over its kind's push radius, not its hit radius.
float bullet_grid_push_radius(const GameObject& bullet) {
  // Only shots join the bullet list; the cast would read anything else past its end.
  assert(bullet.type_id == kTypeBullet && "an object other than a shot in the bullet list");
  return static_cast<const Bullet&>(bullet).grid_push_radius;
}

}  // namespace title
