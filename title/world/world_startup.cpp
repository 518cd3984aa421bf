/*
 * Forwards the title's start-up, frame and shutdown calls to the particle, debris, background
 * point and grid code, and defines the `world_sources` that the grid's frame opens with.
 */
#include "world/world_startup.h"

#include "world/background_points.h"
#include "world/debris.h"
#include "world/effects.h"
#include "world/grid_model.h"
#include "world/particle_frame.h"
#include "world/world_finite_check.h"
#include "world/world_frame.h"
#include "world/world_sources.h"

namespace title {

WorldSources world_sources;

bool particle_pool_init() { return particle_system_start(); }

bool debris_system_init() { return debris_system_init_checked(); }

bool background_points_init() { return background_points_start(); }

bool grid_create() { return grid_start(); }

void world_frame_run() {
  effect_colour_phase_advance();
  grid_begin_frame(world_sources);
  particle_pool_run_frame();
  grid_end_frame();
#ifndef NDEBUG
  // The answer is not used: a bad value is logged and the frame goes on.
  world_values_finite();
#endif
}

void world_shutdown() { particle_system_stop(); }

}  // namespace title
