// Start-up of the arena, the background grid and the particles: what the title's initialisation
// calls, in its order. Each resource is required: a failure is logged by name and start-up ends
// with status 1.
#pragma once

namespace title {

// The particle pool, its per-worker vertex buffers and its six workers.
void particle_pool_init();
// The line-debris pool.
void debris_system_init();
// The background point field; draws on the game's random generator, so it runs after the seed.
void background_points_init();
// The spring grid: points, hash, buffers.
void grid_create();
// arena_setup (world/arena.h): the four walls from the extents, then the spring grid's lattice.
void arena_setup();

}  // namespace title
