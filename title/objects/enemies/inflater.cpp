#include "objects/enemies/inflater.h"

#include <algorithm>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/actor_services.h"
#include "objects/player/bullet.h"
#include "objects/cell_walk.h"
#include "objects/type_ids.h"
#include "objects/entity_shape.h"
#include "objects/kill_award.h"
#include "objects/pickup.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"

namespace title {

TunableFloat inflater_growth;

// A ten-pointed star: five long spikes and five short ones, the first along the facing.
const Point2 inflater_outline[kInflaterOutlinePoints] = {
    {16.0f, 0.0f},    {7.3f, 5.3f},     {7.3f, 5.3f},     {4.9f, 15.2f},   {4.9f, 15.2f},
    {-2.8f, 8.6f},    {-2.8f, 8.6f},    {-12.9f, 9.4f},   {-12.9f, 9.4f},  {-9.0f, 0.0f},
    {-9.0f, 0.0f},    {-12.9f, -9.4f},  {-12.9f, -9.4f},  {-2.8f, -8.6f},  {-2.8f, -8.6f},
    {4.9f, -15.2f},   {4.9f, -15.2f},   {7.3f, -5.3f},    {7.3f, -5.3f},   {16.0f, 0.0f},
};

namespace {

void AddKick(GameObject& o) {
  Point2 kick;
  rng_point_in_square(kick, game_rng, inflater_kick_size);
  o.velocity.x += kick.x;
  o.velocity.y += kick.y;
}

// The Inflater's own death on a shot or a touch: credit, drops, removal and the kill cue, without
// the debris and marker of the full kill sequence.
void KillQuietly(Inflater& inflater, const KillInfo& info) {
  if (inflater.dead()) return;  // a second report of the same death: one award, one set of drops
  player_award_kill(&info, &inflater);
  pickups_spawn_for_kill(info, inflater);
  object_defer_delete(&inflater);
  actor_play_cue_at(kCueEnemyKill, inflater.position.x);
}

}  // namespace

GameObject* inflater_construct(const Point2& position) { return world_alloc<Inflater>(position); }

Inflater::Inflater(const Point2& position_in)
    : Entity(position_in, kTypeInflater, kInflaterShapeName) {
  flags |= kFlagEnemyStart;
  radius = inflater_start_radius;
  size = {inflater_start_size, inflater_start_size};
  colour = {inflater_base_rb, 1.0f, inflater_base_rb, 1.0f};
  outline_count = kInflaterOutlinePoints;
  outline = inflater_outline;
  angle = rng_float_signed(game_rng, inflater_angle_span);
  object_mark_counted(*this);
}

void Inflater::update() {
  // The flash as it stood before this update's fade.
  colour = {flash + inflater_base_rb, flash + 1.0f, flash + inflater_base_rb, 1.0f};
  flash *= inflater_flash_decay;
  velocity.x *= inflater_damping;
  velocity.y *= inflater_damping;
  inflater_separate(*this, radius, inflater_push_strength);
}

void Inflater::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

void inflater_separate(Inflater& inflater, float r, float s) {
  const Point2 c = inflater.position;
  cell_walk(entity_cell_grid, c.x - r, c.y - r, c.x + r, c.y + r, [&](void* member) {
    auto& e = *static_cast<Entity*>(member);
    if (&e == &inflater) return false;
    const float dx = e.position.x - c.x, dy = e.position.y - c.y;
    const float sum = e.radius + inflater.radius;
    const float d2 = dx * dx + dy * dy;
    if (!(d2 < sum * sum)) return false;
    if (d2 < inflater_kick_threshold) {
      AddKick(inflater);
      AddKick(e);
      return false;
    }
    const float d = std::sqrt(d2);
    const float k = s * (sum - d) * inflater_push_share / d;
    e.velocity.x += k * dx;
    e.velocity.y += k * dy;
    return false;
  });
}

void Inflater::hit(const KillInfo& info) {
  const GameObject* source = info.source;
  if (source == nullptr || source->type_id != kTypeBullet) {
    KillQuietly(*this, info);
    return;
  }
  const auto& shot = static_cast<const Bullet&>(*source);
  // Judged on the path the hit pass swept: from where the shot started this frame to where the
  // pass stopped it. A shot that has not been moved there (a hit from elsewhere) is judged on the
  // path its velocity gives.
  const Point2 p0{shot.prev_x, shot.prev_y};
  Point2 p1 = shot.position;
  if (p1.x == p0.x && p1.y == p0.y) {
    p1 = {p0.x + shot.velocity.x * frame_time, p0.y + shot.velocity.y * frame_time};
  }
  Point2 h;
  if (inflater_hit_test(position, p0, p1, h, shot.radius + radius) && inflater_kill_point(*this, h)) {
    KillQuietly(*this, info);
    return;
  }
  flash = 1.0f;
  // A growth set below zero (or NaN) through the registry leaves the radius as it is: it only grows.
  const float growth = inflater_growth.value > 0.0f ? inflater_growth.value : 0.0f;
  radius = std::min(radius + growth, inflater_max_radius);
  size = {radius * inflater_size_per_radius, radius * inflater_size_per_radius};
}

bool Inflater::build_transform(Mat4& out) {
  entity_scaled_turn_transform(out, *this);
  return true;
}

bool inflater_kill_point(const Inflater& inflater, const Point2& h) {
  const double a = std::atan2(static_cast<double>(h.y - inflater.position.y),
                              static_cast<double>(h.x - inflater.position.x));
  return std::fabs(angle_reduce_double(a - static_cast<double>(inflater.angle))) <=
         inflater_kill_angle;
}

bool inflater_hit_test(const Point2& centre, const Point2& p0, const Point2& p1, Point2& out,
                       float R) {
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  const float fx = p0.x - centre.x, fy = p0.y - centre.y;
  const float a = dx * dx + dy * dy;
  const float c = fx * fx + fy * fy - R * R;
  if (!(a > 0.0f)) {
    if (!(c < 0.0f)) return false;
    out = p0;
    return true;
  }
  const float b = 2.0f * (fx * dx + fy * dy);
  const float disc = b * b - 4.0f * a * c;
  if (!(disc > 0.0f)) return false;
  const float root = std::sqrt(disc);
  const float t1 = (-b - root) / (2.0f * a);
  const float t2 = (-b + root) / (2.0f * a);
  const bool t1_in = t1 >= 0.0f && t1 <= 1.0f;
  const bool t2_in = t2 >= 0.0f && t2 <= 1.0f;
  if (!t1_in && !t2_in) {
    if (t2 < 0.0f || t1 > 1.0f) return false;
    out = {(p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f};
    return true;
  }
  const float t = t1 >= 0.0f ? t1 : t2;
  out = {p0.x + t * dx, p0.y + t * dy};
  return true;
}

}  // namespace title
