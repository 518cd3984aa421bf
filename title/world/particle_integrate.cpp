/*
 * Moves one particle on by one frame and turns that motion into the eight vertices that draw it.
 * The position advances with the damped old velocity and is reflected at the x and y walls before
 * pulls and pulses change the velocity, so a kick first shows in the next frame's position. The
 * new velocity feeds a smoothed speed, the speed and the old life give the glow, and the glow sets
 * both the loss of life and the brightness of line and sprite.
 */
#include "world/particle_integrate.h"

#include <cmath>

#include "foundation/frame_clock.h"
#include "world/arena.h"
#include "world/world_tunables.h"

namespace title {

namespace {

// Mirrors one coordinate back inside [-limit, limit]; true when it crossed.
bool mirror(float& c, float limit) {
  // A coordinate exactly on the limit has not crossed. With limit 100, 103 comes back as 97 and
  // -103 as -97.
  const bool above = c > limit;
  const bool below = c < -limit;
  c = above ? 2.0f * limit - c : (below ? -2.0f * limit - c : c);
  return above || below;
}

}  // namespace

void particle_update_and_emit_vertices(const ParticleInfluenceTable& influences,
                                       const Particle& src, Particle& dst, LineVertex* line,
                                       SpriteVertex* sprite) {
  const float damping = particle_damping;
  // The step scales the displacement alone; damping and the kicks below apply once per call
  // whatever its value.
  const float step = tunable_clamped(particle_time_step, kStepMin, kTunableLarge);
  const float p0[3] = {src.position[0], src.position[1], src.position[2]};
  const float life = src.life;
  const float old_speed = src.speed;
  const float r = src.colour[0], g = src.colour[1], b = src.colour[2];

  float v[3] = {src.velocity[0] * damping, src.velocity[1] * damping, src.velocity[2] * damping};
  float p1[3] = {p0[0] + v[0] * step, p0[1] + v[1] * step, p0[2] + v[2] * step};

  const bool crossed_x = mirror(p1[0], arena_extent_x);
  const bool crossed_y = mirror(p1[1], arena_extent_y);
  // Hitting one wall also slows the other axis: velocity (10, 4) crossing only in x becomes (-6,
  // 3.8). z has no wall and keeps its value.
  if (crossed_x || crossed_y) {
    v[0] = static_cast<float>(v[0] * (crossed_x ? particle_bounce_factor : particle_keep_factor));
    v[1] = static_cast<float>(v[1] * (crossed_y ? particle_bounce_factor : particle_keep_factor));
  }

  for (int32_t i = 0; i < influences.pull_count; ++i) {
    const float* e = influences.pull_points[i];
    const float d[3] = {e[0] - p1[0], e[1] - p1[1], e[2] - p1[2]};
    const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Points nearer than 1 are skipped; written negated, the test also skips a NaN distance.
    if (!(d2 >= 1.0f)) continue;
    // The cap of 0.5 holds up to a squared distance of 80; beyond it the pull falls with the
    // square, 0.1 at distance 20.
    const float k = std::fmin(particle_pull_strength / d2, particle_mid_factor);
    // Blends the direction to the point with its quarter turn, so particles swirl as they
    // approach: d = (10, 0, 0) gives k = 0.4 and w = (6, -4, 0).
    const float w[3] = {d[0] + k * (d[1] - d[0]), d[1] - k * (d[0] + d[1]), d[2]};
    const float l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + particle_pull_softening);
    for (int32_t c = 0; c < 3; ++c) v[c] += k * w[c] / l;
  }

  for (int32_t i = 0; i < influences.pulse_count; ++i) {
    const float* e = influences.pulse_points[i];
    const float s = influences.pulse_strengths[i];
    const float d[3] = {e[0] - p1[0], e[1] - p1[1], e[2] - p1[2]};
    const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(dist >= 1.0f)) continue;
    // Flat at 0.5 up to distance 40, then falling as 1/distance, so pulses carry further than
    // pulls.
    const float q = std::fmin(particle_pulse_reach / dist, particle_mid_factor);
    v[0] -= s * q * d[0] / dist;
    v[1] -= s * q * d[1] / dist;
    v[2] -= q * d[2] / dist;  // the strength leaves z alone
  }

  const float speed_now = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const float speed = old_speed + (speed_now - old_speed) * particle_speed_smoothing;
  // The ramp is 0 up to a smoothed speed of 2 and reaches 1 at 10; its cube below keeps the extra
  // glow for the fastest particles.
  const float ramp_in = (particle_speed_smoothing * speed - particle_speed_glow_offset) *
                        particle_mid_factor;
  const float t = ramp_in >= 1.0f   ? static_cast<float>(particle_glow_high)
                  : ramp_in <= 0.0f ? static_cast<float>(particle_glow_low)
                                    : ramp_in;
  const float fast = std::fmin(particle_speed_smoothing * speed, 1.0f);
  const float glow = fast * fast * std::fmin(particle_life_glow_scale * life, particle_life_glow_cap) *
                     (1.0f + particle_glow_gain * t * t * t);
  // A dim particle loses 5% of its life on top of the frame time, so slow ones die sooner; at full
  // life that means a smoothed speed below about 0.57.
  const double life_factor =
      glow < particle_dim_threshold ? particle_keep_factor : particle_glow_high;
  const float new_life = static_cast<float>(life_factor * life) - frame_time;

  dst.position[0] = p1[0];
  dst.position[1] = p1[1];
  dst.position[2] = p1[2];
  dst.velocity[0] = v[0];
  dst.velocity[1] = v[1];
  dst.velocity[2] = v[2];
  dst.colour[0] = r;
  dst.colour[1] = g;
  dst.colour[2] = b;
  dst.life = new_life;
  dst.speed = speed;

  // The line from the old position to the new, stretched along the motion.
  const float mx = p1[0] - p0[0];
  const float my = p1[1] - p0[1];
  const float ml = std::sqrt(mx * mx + my * my);
  const float ux = ml > particle_direction_epsilon ? mx / ml : 1.0f;
  const float uy = ml > particle_direction_epsilon ? my / ml : 0.0f;
  const float nx = -uy;
  const float ny = ux;
  const float a = tunable_clamped(particle_line_extension, 0.0f, kTunableLarge);
  const float hw = tunable_clamped(particle_line_half_width, 0.0f, kTunableLarge);
  const float cr = glow * r, cg = glow * g, cb = glow * b;
  // The corners run round the quad. The fourth number is -1 on the +n side and 1 on the other; the
  // last is -1 at the old end and 1 at the new.
  line[0] = {p0[0] - a * ux + hw * nx, p0[1] - a * uy + hw * ny, p0[2], particle_line_edge,
             cr, cg, cb, particle_line_edge};
  line[1] = {p0[0] - a * ux - hw * nx, p0[1] - a * uy - hw * ny, p0[2], 1.0f,
             cr, cg, cb, particle_line_edge};
  line[2] = {p1[0] + a * ux - hw * nx, p1[1] + a * uy - hw * ny, p1[2], 1.0f, cr, cg, cb, 1.0f};
  line[3] = {p1[0] + a * ux + hw * nx, p1[1] + a * uy + hw * ny, p1[2], particle_line_edge,
             cr, cg, cb, 1.0f};

  const float cx = (p0[0] + p1[0]) * particle_mid_factor;
  const float cy = (p0[1] + p1[1]) * particle_mid_factor;
  const float h = particle_sprite_half_size;
  const float sg = particle_glow_gain * glow;
  const float sr = sg * r, sgc = sg * g, sb = sg * b;
  sprite[0] = {cx - h, cy - h, 0.0f, 0.0f, sr, sgc, sb};
  sprite[1] = {cx + h, cy - h, 1.0f, 0.0f, sr, sgc, sb};
  sprite[2] = {cx + h, cy + h, 1.0f, 1.0f, sr, sgc, sb};
  sprite[3] = {cx - h, cy + h, 0.0f, 1.0f, sr, sgc, sb};
}

}  // namespace title
