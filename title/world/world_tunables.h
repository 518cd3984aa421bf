// The world's tunable variables: built by the construction of the globals (world_globals.cpp),
// registered by name, read directly at every use. Each reader clamps what it reads into a range
// that keeps dampings below 1 and steps above 0, so a bad setting cannot blow the world up.
#pragma once

#include "foundation/global_construction.h"
#include "foundation/named_var.h"

namespace title {

// Effects and the colour field.
extern TunableFlag effect_background_enabled;
extern TunableFloat burst_count_scale;
extern TunableFloat burst_speed_scale;
extern TunableFloat effect_burst_brightness;
extern TunableFloat effect_light_radius;
extern TunableFloat effect_light_offset;
extern TunableFloat effect_colour_rate;

// Spring grid: the eight line weights (a line takes entry row-or-column mod 8) and their common
// factor, the line half width and the depth of every grid and wall vertex.
extern TunableFloat grid_weight_tunables[8];
extern TunableFloat grid_brightness;
extern TunableFloat grid_line_width;
extern TunableFloat grid_plane_z;

// Walls.
extern TunableFloat wall_outline_scale;

// Particles.
extern TunableFloat particle_time_step;
extern TunableFlag particle_unused_switch;  // registered, read by nothing
extern TunableFloat particle_line_extension;
extern TunableFloat particle_line_half_width;

// Debris.
extern TunableFloat debris_stiffness;
extern TunableFloat debris_time_step;

// The dampings of the particles and the fragments are constants of the build, not registry
// tunables: nothing needs to change them while the game runs.
inline constexpr float particle_damping = 0.96f;
inline constexpr float debris_damping = 0.98f;
static_assert(particle_damping < 1.0f && debris_damping < 1.0f);

// The world's block in the title's construction sequence.
InitializerBlock world_initializers();

// A tunable's value limited to [lo, hi] (foundation/tunable_sane.h: NaN reads as its default,
// limited, and the first bad value is logged once). The limits are the reader's, not the
// registry's: they are what keeps the integration stable.
float tunable_clamped(const TunableFloat& var, float lo, float hi);

// Ranges the readers clamp to.
inline constexpr float kDampingMax = 0.999f;      // a damping of 1 or more never settles
inline constexpr float kStepMin = 1e-6f;          // a step of 0 or less freezes or reverses
inline constexpr float kTunableLarge = 1.0e6f;

}  // namespace title
