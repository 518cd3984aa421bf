/*
 * Turns a position, a count and a speed into particles, and draws the arena's background of small
 * crosses. The bursts share emit_groups and differ in where their two end colours come from: the
 * colour field or the caller. The spray instead builds a random tilt with mat4_from_transform and
 * sends each particle through it. Every emitter ends in particle_alloc and draws from the one
 * game_rng, so the order of the draws decides what a given random state produces.
 */
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/random.h"
#include "render/batch/glow_lines.h"
#include "world/arena.h"
#include "world/arena_light.h"
#include "world/effects.h"
#include "world/grid_model.h"
#include "world/particle_pool.h"
#include "world/particles.h"
#include "world/world_tunables.h"

namespace title {

namespace {

constexpr float burst_hue_spread = 0.5f;
constexpr float burst_hue_split = 0.3f;
constexpr float burst_far_colour_scale = 0.6f;
constexpr int32_t kBurstGroup = 12;
constexpr float spray_tilt_base = 0.5f;
constexpr float spray_tilt_range = 0.25f;
constexpr float spray_angle_unit = std::numbers::pi_v<float> / 2.0f;
constexpr float spray_turn_range = std::numbers::pi_v<float>;
constexpr float spray_width = 0.5f;
constexpr float spray_falloff = 0.5f;
constexpr float effect_cross_step = 40.0f;
constexpr float effect_cross_half = 4.0f;
constexpr float effect_cross_width = 1.0f;
constexpr float effect_cross_dim = 0.25f;

float signed_unit() { return rng_float_signed(game_rng, 1.0f); }
float unit() { return rng_float(game_rng, 1.0f); }

Vec4 lerp(const Vec4& a, const Vec4& b, float t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
          a.w + t * (b.w - a.w)};
}

// count x scale toward zero, saturating.
int32_t scaled_count(int32_t count, float scale) {
  // The range tests come before the cast because converting a NaN or an out-of-range float to an
  // integer is undefined. The upper limit, as a float, rounds to 2147483648, hence the >=.
  const float n = static_cast<float>(count) * scale;
  if (std::isnan(n)) return 0;
  if (n >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (n <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(n);
}

// Groups of twelve: the six permutations of one velocity in one colour, their opposites in
// another, so every group sums to zero about the position.
void emit_groups(const Vec4& position, int32_t count, const Vec4& near, const Vec4& far,
                 float speed) {
  // A count of 50 with a scale of 0.5 gives n = 25, which makes two groups, or 24 particles. A
  // zero or negative n emits nothing.
  const int32_t n = scaled_count(count, burst_count_scale.value);
  const float vmax = burst_speed_scale.value * speed;
  for (int32_t g = 0; g < n / kBurstGroup; ++g) {
    Vec4 v;
    rng_vec3_in_sphere(v, game_rng, vmax);
    // w is set to 0 here, so whatever the sphere draw leaves in v.w is not used.
    const Vec4 perms[6] = {{v.x, v.y, v.z, 0}, {v.y, v.x, v.z, 0}, {v.x, v.z, v.y, 0},
                           {v.y, v.z, v.x, 0}, {v.z, v.x, v.y, 0}, {v.z, v.y, v.x, 0}};
    // One blend for six particles: a group takes one velocity draw and two colour draws, not
    // twelve of each.
    const Vec4 colour_out = lerp(near, far, unit());
    for (const Vec4& p : perms) particle_alloc(position, p, colour_out);
    const Vec4 colour_back = lerp(near, far, unit());
    for (const Vec4& p : perms) particle_alloc(position, {-p.x, -p.y, -p.z, 0}, colour_back);
  }
}

}  // namespace

void effect_emit_burst(const Vec4& position, int32_t count, const Vec4&, const Vec4&,
                       float speed) {
  // Tested before the first draw, so a full pool leaves the random sequence untouched.
  if (particle_pool_is_full() != 0) return;
  const float r = signed_unit();
  Vec4 near;
  Vec4 far;
  // One r shifts both phases together, which keeps them 0.6 radians apart: r = 0.4 gives -0.1 for
  // near and 0.5 for far.
  effect_colour_cycle(near, position, r * burst_hue_spread - burst_hue_split);
  effect_colour_cycle(far, position, r * burst_hue_spread + burst_hue_split);
  far = {far.x * burst_far_colour_scale, far.y * burst_far_colour_scale,
         far.z * burst_far_colour_scale, far.w * burst_far_colour_scale};
  emit_groups(position, count, near, far, speed);
}

void effect_emit_plain_burst(const Vec4& position, int32_t count, float speed) {
  // Only fills the two colour parameters, which effect_emit_burst leaves unnamed.
  const Vec4 unused{0.0f, 0.0f, 0.0f, 0.0f};
  effect_emit_burst(position, count, unused, unused, speed);
}

void effect_emit_variant_a(const Vec4& position, int32_t count, const Vec4& a, const Vec4& b,
                           float speed) {
  if (particle_pool_is_full() != 0) return;
  emit_groups(position, count, a, b, speed);
}

// Unlike the bursts, it uses count as given, without burst_count_scale or groups of twelve, so the
// velocities need not cancel out.
void effect_emit_variant_b(const Vec4& position, int32_t count, const Vec4& a, const Vec4& b,
                           float speed) {
  if (particle_pool_is_full() != 0) return;
  const float r1 = signed_unit();
  const float r2 = signed_unit();
  // Unit scale and no translation make the matrix a pure rotation, so it turns the spray without
  // changing its speed. The tilt about x is centred on half of a quarter turn: r1 = 0 gives 45
  // degrees and r1 = 1 gives 67.5.
  TransformParams params{{1.0f, 1.0f, 1.0f, 1.0f},
                         {(r1 * spray_tilt_range + spray_tilt_base) * spray_angle_unit,
                          r2 * spray_turn_range, 0.0f, 0.0f},
                         {0.0f, 0.0f, 0.0f, 1.0f}};
  Mat4 m;
  mat4_from_transform(m, params);
  for (int32_t i = 0; i < count; ++i) {
    const double theta = static_cast<double>(signed_unit() * spray_turn_range);
    const float wr = signed_unit() * spray_width;
    // Cubing keeps the sign but crowds the particles near the plane of the ring: 0.25 becomes
    // about 0.016, and the extreme 0.5 becomes 0.125.
    const float w = wr * wr * wr;
    const float u = unit();
    const float falloff = 1.0f - spray_falloff * u * u;
    const float c = static_cast<float>(std::cos(theta));
    const float s = static_cast<float>(std::sin(theta));
    // c and s lie on the unit circle, so l is the square root of 2 + w x w and cannot be zero.
    // Dividing by it gives local a four-component length of speed x falloff, where u = 0.5 makes
    // falloff 0.875.
    const float l = std::sqrt(c * c + s * s + w * w + 1.0f);
    const float k = speed * falloff / l;
    const Vec4 local{k * c, k * s, k * w, k};
    Vec4 velocity;
    vec4_transform_mat4(velocity, local, m);
    particle_alloc(position, velocity, lerp(a, b, unit()));
  }
}

void burst_effect_fire(const BurstEffect& record, const Vec4& position) {
  const Vec4 unused{0.0f, 0.0f, 0.0f, 0.0f};
  effect_emit_burst(position, record.count, unused, unused, record.speed);
}

void palette_burst_effect_fire(const BurstEffect& record, const Vec4& position) {
  burst_effect_fire(record, position);
}

// Each of the first three rows is a rotated axis times its own scale, so scaling acts before
// rotation. With unit scale and only angles.z at a quarter turn, row 0 becomes (0, 1, 0): x turns
// into y. The w members of params are not read.
Mat4& mat4_from_transform(Mat4& out, const TransformParams& params) {
  const double ax = params.angles.x;
  const double ay = params.angles.y;
  const double az = params.angles.z;
  const float c1 = static_cast<float>(std::cos(ax)), s1 = static_cast<float>(std::sin(ax));
  const float c2 = static_cast<float>(std::cos(ay)), s2 = static_cast<float>(std::sin(ay));
  const float c3 = static_cast<float>(std::cos(az)), s3 = static_cast<float>(std::sin(az));
  const float sx = params.scale.x, sy = params.scale.y, sz = params.scale.z;
  out.m[0] = sx * (c2 * c3);
  out.m[1] = sx * (c2 * s3);
  out.m[2] = sx * -s2;
  out.m[3] = 0.0f;
  out.m[4] = sy * (s1 * s2 * c3 - c1 * s3);
  out.m[5] = sy * (s1 * s2 * s3 + c1 * c3);
  out.m[6] = sy * (s1 * c2);
  out.m[7] = 0.0f;
  out.m[8] = sz * (c1 * s2 * c3 + s1 * s3);
  out.m[9] = sz * (c1 * s2 * s3 - s1 * c3);
  out.m[10] = sz * (c1 * c2);
  out.m[11] = 0.0f;
  out.m[12] = params.translation.x;
  out.m[13] = params.translation.y;
  out.m[14] = params.translation.z;
  out.m[15] = 1.0f;
  return out;
}

void effect_draw_background() {
  // The arena's resting light goes into the light map first, faded in and out with the grid.
  arena_light_draw(grid_fade);
  // Switches off only the crosses; the resting light above is drawn either way.
  if (effect_background_enabled.value == 0) return;
  const float half_w = arena_extent_x;
  const float half_h = arena_extent_y;
  if (!(half_h > 0.0f)) return;
  // Rows and columns start on the negative wall and stop short of the positive one: a half width
  // of 100 gives x = -100, -60, -20, 20 and 60.
  for (float y = -half_h; y < half_h; y += effect_cross_step) {
    for (float x = -half_w; x < half_w; x += effect_cross_step) {
      Vec4 c;
      effect_colour_cycle(c, {x, y, 0.0f, 1.0f}, 0.0f);
      // Alpha is dimmed along with the colour.
      c = {c.x * effect_cross_dim, c.y * effect_cross_dim, c.z * effect_cross_dim,
           c.w * effect_cross_dim};
      draw_glow_line({x - effect_cross_half, y, 0.0f, 1.0f}, {x + effect_cross_half, y, 0.0f, 1.0f},
                     c, effect_cross_width);
      draw_glow_line({x, y - effect_cross_half, 0.0f, 1.0f}, {x, y + effect_cross_half, 0.0f, 1.0f},
                     c, effect_cross_width);
    }
  }
}

}  // namespace title
