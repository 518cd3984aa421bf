// Start-up of the arena, the background grid and the particles: what the title's initialisation
// calls, in its order. Each answers whether its resource could be had; every one is required, so
// the caller ends start-up on a false.
#pragma once

namespace title {

// The particle pool, its per-worker vertex buffers and its six workers.
bool particle_pool_init();
// The line-debris pool.
bool debris_system_init();
// The background point field; draws on the game's random generator, so it runs after the seed.
bool background_points_init();
// The spring grid: points, hash, buffers.
bool grid_create();

}  // namespace title
