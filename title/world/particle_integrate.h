// One particle's frame: damping and move, the walls, the Attractors' pulls and pulses, the
// smoothed speed and glow, the life, and the vertices that draw it (a stretched line quad from
// where it was to where it is, a glow sprite at its middle). Worker threads; no lock, no call,
// no allocation.
#pragma once

#include "render/batch/quad_batch.h"
#include "world/particle_pool.h"

namespace title {

// Reads every field of `src` before writing `dst` (they may be the same record); writes exactly
// four line vertices and four sprite vertices.
void particle_update_and_emit_vertices(const ParticleInfluenceTable& influences,
                                       const Particle& src, Particle& dst, LineVertex* line,
                                       SpriteVertex* sprite);

inline constexpr double particle_bounce_factor = -0.6;
inline constexpr double particle_keep_factor = 0.95;  // also the life factor of a dim particle
inline constexpr double particle_glow_low = 0.0;
inline constexpr double particle_glow_high = 1.0;  // also the life factor of a bright particle
static_assert(particle_keep_factor <= 1.0 && particle_glow_high <= 1.0,
              "a life factor above 1 makes particles immortal and fills the pool");
// Upper limit of every influence kick, the speed ramp's factor and the sprite's place between the
// old and the new position: exactly the midpoint.
inline constexpr float particle_mid_factor = 0.5f;
static_assert(particle_mid_factor == 0.5f);
inline constexpr float particle_pull_softening = 1.0f;
inline constexpr float particle_pull_strength = 40.0f;
inline constexpr float particle_pulse_reach = 20.0f;
inline constexpr float particle_speed_smoothing = 0.25f;
inline constexpr float particle_glow_gain = 1.5f;
inline constexpr float particle_life_glow_scale = 2.0f;
inline constexpr float particle_life_glow_cap = 1.0f;
inline constexpr float particle_speed_glow_offset = 0.5f;
inline constexpr float particle_dim_threshold = 0.02f;
inline constexpr float particle_line_edge = -1.0f;
inline constexpr float particle_sprite_half_size = 2.0f;
// Below this movement the line has no direction; (1, 0) is used.
inline constexpr float particle_direction_epsilon = 1e-6f;

}  // namespace title
