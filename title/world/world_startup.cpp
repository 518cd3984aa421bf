#include "world/world_startup.h"

#include "game/flow/game_main.h"
#include "world/background_points.h"
#include "world/debris.h"
#include "world/effects.h"
#include "world/grid_model.h"
#include "world/particle_frame.h"
#include "world/world_finite_check.h"
#include "world/world_frame.h"

namespace title {

void particle_pool_init() {
  if (!particle_system_start()) game_startup_failed("the particle pool and its workers");
}

void debris_system_init() {
  if (!debris_system_init_checked()) game_startup_failed("the debris pool");
}

void background_points_init() {
  if (!background_points_start()) game_startup_failed("the background point field");
}

void grid_create() {
  if (!grid_start()) game_startup_failed("the spring grid");
}

void world_frame_run() {
  effect_colour_phase_advance();
  world_sources_collect(world_sources);
  grid_begin_frame(world_sources);
  particle_pool_run_frame();
  grid_end_frame();
#ifndef NDEBUG
  world_values_finite();
#endif
}

void world_shutdown() { particle_system_stop(); }

}  // namespace title
