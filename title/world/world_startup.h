// Start-up of the arena, the background grid and the particles: what the title's initialisation
// calls, in its order.
#pragma once

namespace title {

// The particle pool, its per-worker vertex buffers and its six workers.
void particle_pool_init();
// The line-debris pools.
void debris_system_init();
// The background point field; draws on the game's random generator, so it runs after the seed.
void background_points_init();
// The spring grid.
void grid_create();
// The four arena walls from the arena extents, then a reset of the spring grid.
void arena_setup();

}  // namespace title
