/*
 * Breaks a shape's outline into glowing line pieces and carries them from birth to removal.
 * debris_spawn transforms each edge and hands it to debris_add, which appends a record behind the
 * live ones; debris_update ages, moves and removes records, and debris_draw_all gives each
 * survivor a line and a sprite. They work on one packed array whose first count entries are live,
 * so a fragment's index can change at any update. debris_system_init_checked has to succeed first:
 * with a null pool, spawning, updating and drawing return without doing anything.
 */
#include "world/debris.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/diag.h"
#include "foundation/random.h"
#include "render/batch/glow_lines.h"
#include "render/batch/shape_points.h"
#include "foundation/frame_clock.h"
#include "runtime/kernel/log.h"
#include "world/arena.h"
#include "world/particles.h"
#include "world/world_tunables.h"

namespace title {

DebrisPool* debris_pool = nullptr;

namespace {

Vec4 add(const Vec4& a, const Vec4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Vec4 sub(const Vec4& a, const Vec4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vec4 scale(const Vec4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
// w takes part in the length, so it equals the plain distance only when both ends have the same w.
float length4(const Vec4& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w); }

// The velocity of one end: the spread vector scaled by its own length times the speed; z gets
// the speed scale once more.
Vec4 end_velocity(const Vec4& v, float speed) {
  // Scaling a vector by its own length squares its size: (3, 4, 0, 0) at speed 1 gives f = 5 x 1 x
  // 5 = 25 and a velocity of (75, 100), so a spread vector twice as long flies four times as fast.
  const float f = (length4(v) * speed) * debris_speed_scale;
  return {v.x * f, v.y * f, v.z * (f * debris_speed_scale), v.w * f};
}

// Mirrors one predicted end back inside the arena; scales its velocity when it was outside.
void bounce_end(Vec4& p, Vec4& v, float x_limit, float y_limit) {
  // Both tests are taken before the mirroring changes p, since the velocity factors depend on
  // where the end was predicted to be.
  const bool out_x = p.x < -x_limit || p.x > x_limit;
  const bool out_y = p.y < -y_limit || p.y > y_limit;
  // Folds the overshoot back: with a limit of 100, a predicted 103 becomes 200 - 103 = 97.
  if (p.x < -x_limit) p.x = -2.0f * x_limit - p.x;
  else if (p.x > x_limit) p.x = 2.0f * x_limit - p.x;
  if (p.y < -y_limit) p.y = -2.0f * y_limit - p.y;
  else if (p.y > y_limit) p.y = 2.0f * y_limit - p.y;
  if (!out_x && !out_y) return;
  // The axis that hit turns round at 0.8 of its speed while the other keeps 0.9: (50, 20) at an x
  // wall becomes (-40, 18).
  v.x *= out_x ? debris_bounce_factor : debris_keep_factor;
  v.y *= out_y ? debris_bounce_factor : debris_keep_factor;
}

// Moves the two ends as free points, bounces each on its own, then makes them a rod again: a
// spring term corrects the velocities and the positions are reset to the rest length about their
// common middle.
void update_fragment(DebrisFragment& f, float step, float k, float c, float x_limit,
                     float y_limit) {
  Vec4 p0 = add(f.pos0, scale(f.vel0, step));
  Vec4 p1 = add(f.pos1, scale(f.vel1, step));
  Vec4 v0 = f.vel0;
  Vec4 v1 = f.vel1;
  bounce_end(p0, v0, x_limit, y_limit);
  bounce_end(p1, v1, x_limit, y_limit);
  const Vec4 d = sub(p1, p0);
  const float l = length4(d);
  // Coinciding ends have no direction; any fixed one keeps the fragment finite.
  const Vec4 u = l > debris_direction_epsilon ? scale(d, 1.0f / l) : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  // e is positive for a pair that came too close and pushes the ends apart, negative for a
  // stretched one. With rest length 10, k = 0.1 and ends predicted at x = 0 and 12, e is -0.2, so
  // vel0 gains 0.2 along x and vel1 loses 0.2.
  const float e = (f.length - l) * k;
  f.vel0 = sub(scale(v0, c), scale(u, e));
  f.vel1 = add(scale(v1, c), scale(u, e));
  // The pair at 0 and 12 has its middle at 6, so its ends are stored at 1 and 11, the rest length
  // apart again.
  const Vec4 m = scale(add(p0, p1), debris_half);
  const Vec4 half = scale(u, debris_half * f.length);
  f.pos0 = sub(m, half);
  f.pos1 = add(m, half);
}

}  // namespace

DebrisPool* debris_pool_create(int32_t capacity) {
  auto* pool = new (std::nothrow) DebrisPool();
  if (pool == nullptr) return nullptr;
  pool->fragments = new (std::nothrow) DebrisFragment[static_cast<size_t>(capacity)];
  if (pool->fragments == nullptr) {
    delete pool;
    return nullptr;
  }
  // length, life and initial_life stay unset here; debris_add fills them when it makes a record
  // live.
  for (int32_t i = 0; i < capacity; ++i) {
    DebrisFragment& f = pool->fragments[i];
    f.pos0 = f.vel0 = f.pos1 = f.vel1 = {0.0f, 0.0f, 0.0f, 0.0f};
    f.colour = {1.0f, 1.0f, 1.0f, 1.0f};
  }
  pool->count = 0;
  pool->capacity = capacity;
  return pool;
}

// Takes the pointer by value, so debris_pool itself keeps its old value when that pool is deleted.
void debris_pool_delete(DebrisPool* pool) {
  if (pool == nullptr) return;
  delete[] pool->fragments;
  delete pool;
}

bool debris_system_init_checked() {
  // A repeated call keeps the existing pool and its live fragments.
  if (debris_pool == nullptr) debris_pool = debris_pool_create(kDebrisCapacity);
  if (debris_pool == nullptr) {
    TITLE_LOG_ERROR(title_log_category(), "the debris pool (%d fragments) cannot be allocated",
                    kDebrisCapacity);
    return false;
  }
  return true;
}

void debris_spawn(const Mat4& transform, const Shape* shape, const Point2& origin,
                  const Point2& impulse, const Vec4& colour, float speed) {
  if (debris_pool == nullptr || shape == nullptr || shape->point_list == nullptr) return;
  const ShapePointList& list = *shape->point_list;
  if (list.arrays == nullptr || list.array_count == 0) return;
  const SegmentArray& edges = list.arrays[0];
  if (edges.segments == nullptr || edges.segment_count == 0) return;

  const Vec4 o{origin.x, origin.y, 0.0f, 1.0f};
  Vec4 impulse4{impulse.x * debris_impulse_scale, impulse.y * debris_impulse_scale, 0.0f, 0.0f};
  // With the scale of 0.006, a raw impulse shorter than about 1.67 counts as none.
  if (std::sqrt(impulse4.x * impulse4.x + impulse4.y * impulse4.y) < debris_min_impulse) {
    const Vec4 centre{transform.m[12], transform.m[13], transform.m[14], transform.m[15]};
    impulse4 = scale(sub(centre, o), debris_spread);
  }
  // The second end gets half the impulse the other way, so the ends part at different velocities
  // and the fragment tumbles.
  const Vec4 back = scale(impulse4, debris_back_factor);

  for (uint32_t i = 0; i < edges.segment_count; ++i) {
    const ShapeSegment& edge = edges.segments[i];
    Vec4 p0;
    Vec4 p1;
    vec4_transform_mat4(p0, edge.p0, transform);
    vec4_transform_mat4(p1, edge.p1, transform);
    Vec4 r0;
    Vec4 r1;
    // Both jitters are drawn even when the pool is full; only the life draw in debris_add is then
    // skipped.
    rng_vec3_in_cube(r0, game_rng, debris_half);
    rng_vec3_in_cube(r1, game_rng, debris_half);
    const Vec4 v0 = add(impulse4, scale(add(sub(p0, o), r0), debris_spread));
    const Vec4 v1 = sub(scale(add(sub(p1, o), r1), debris_spread), back);
    const Vec4 tint{colour.x * edge.tint.x, colour.y * edge.tint.y, colour.z * edge.tint.z,
                    colour.w * edge.tint.w};
    debris_add(debris_pool, p0, end_velocity(v0, speed), p1, end_velocity(v1, speed), tint);
  }
}

void debris_add(DebrisPool* pool, const Vec4& pos0, const Vec4& vel0, const Vec4& pos1,
                const Vec4& vel1, const Vec4& colour) {
  if (pool == nullptr || pool->count >= pool->capacity) return;
  DebrisFragment& f = pool->fragments[pool->count++];
  f.pos0 = pos0;
  f.vel0 = vel0;
  f.pos1 = pos1;
  f.vel1 = vel1;
  f.colour = colour;
  f.length = length4(sub(pos1, pos0));
  // Example: r = 0.6 gives a life of 0.6 x 0.5 + 0.5 = 0.8.
  const float r = static_cast<float>(rng_next_u32(game_rng)) * kRandomUnitScale;
  f.life = f.initial_life = r * debris_half + debris_life_min;
}

void debris_copy(DebrisFragment& dst, const DebrisFragment& src) { dst = src; }

void debris_update(DebrisPool* pool) {
  if (pool == nullptr) return;
  const float dt = frame_time;
  // Ageing follows frame_time but movement uses this tuned step, so a longer frame shortens the
  // remaining life without carrying the fragment further.
  const float step = tunable_clamped(debris_time_step, kStepMin, kTunableLarge);
  const float k = tunable_clamped(debris_stiffness, 0.0f, kTunableLarge);
  const float c = debris_damping;
  const float x_limit = arena_extent_x;
  const float y_limit = arena_extent_y;
  for (int32_t i = 0; i < pool->count; ++i) {
    DebrisFragment& f = pool->fragments[i];
    f.life -= dt;
    // Written as a negation so that a NaN life also removes the record. With five live and slot 1
    // dead, slot 4 is copied into slot 1, count becomes 4 and the loop goes on at slot 2.
    if (!(f.life > 0.0f)) {
      // The last record moves into the hole and waits for the next frame.
      debris_copy(f, pool->fragments[pool->count - 1]);
      --pool->count;
      continue;
    }
    update_fragment(f, step, k, c, x_limit, y_limit);
  }
}

void debris_update_entry() { debris_update(debris_pool); }

namespace {

// What a fragment draws: a two-colour glow line and a glow sprite at its middle.
struct FragmentLook {
  Vec4 colour0, colour1;
  Vec4 centre, sprite_colour;
};

FragmentLook fragment_look(const DebrisFragment& f) {
  float g = f.life;
  if (g <= 0.0f) g = debris_fade_floor;
  else if (g >= 1.0f) g = debris_fade_full;
  const float dz = f.pos1.z - f.pos0.z;
  // The end with the greater z is drawn slightly brighter. The cap limits b to 4 x 0.01 = 0.04, so
  // the levels stay within 1.96 and 2.04; ends at equal z both get 2.
  const float b = debris_depth_gain * std::fmin(std::fabs(dz), debris_depth_cap);
  const float high = debris_base_level + b;
  const float low = debris_base_level - b;
  const float factor0 = f.pos0.z > f.pos1.z ? high : low;
  const float factor1 = f.pos0.z > f.pos1.z ? low : high;
  const float h = g * debris_half;
  // A flat fragment with life 0.5 has h = 0.25: its line gets 0.5 of the colour and its sprite
  // 0.0625, with the sprite's alpha left unscaled.
  const float sprite = h * debris_sprite_gain;
  return {scale(f.colour, h * factor0), scale(f.colour, h * factor1),
          scale(add(f.pos0, f.pos1), debris_half),
          {f.colour.x * sprite, f.colour.y * sprite, f.colour.z * sprite, f.colour.w}};
}

// Fragments whose lines are written as one list (the sprites follow, one by one).
constexpr int32_t kDebrisListLines = 32;

}  // namespace

void debris_draw_all(const DebrisPool* pool) {
  if (pool == nullptr) return;
  for (int32_t first = 0; first < pool->count; first += kDebrisListLines) {
    // The last group may be short: 70 fragments are drawn as 32, 32 and 6.
    const int32_t n = std::min(pool->count - first, kDebrisListLines);
    const DebrisFragment* group = pool->fragments + first;
    FragmentLook looks[kDebrisListLines];
    Vec4 ends[2 * kDebrisListLines];
    Vec4 colours[2 * kDebrisListLines];
    for (int32_t i = 0; i < n; ++i) {
      looks[i] = fragment_look(group[i]);
      ends[2 * i] = group[i].pos0;
      ends[2 * i + 1] = group[i].pos1;
      colours[2 * i] = looks[i].colour0;
      colours[2 * i + 1] = looks[i].colour1;
    }
    // The lines and the sprites go to different batches: with the lines' chunks not opening,
    // writing the lines first leaves every chunk where the interleaved order put it.
    const bool listed = draw_glow_line_pairs_d(ends, colours, n);
    for (int32_t i = 0; i < n; ++i) {
      // When the list call returns false, each line is drawn singly, directly before its own
      // sprite.
      if (!listed) {
        draw_glow_line_d(group[i].pos0, group[i].pos1, looks[i].colour0, looks[i].colour1);
      }
      draw_glow_sprite(looks[i].centre, looks[i].sprite_colour, group[i].length);
    }
  }
}

void debris_draw() { debris_draw_all(debris_pool); }

}  // namespace title
