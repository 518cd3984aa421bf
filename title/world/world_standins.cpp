// Stand-ins for the arena, grid and particle routines until they are built; each does nothing.
// When the subsystem lands its real routine, delete its stand-in here in the same commit.
#include "foundation/standin_report.h"
#include "world/world_startup.h"

namespace title {

void particle_pool_init() { standin_note("arena, grid and particles"); }
void debris_system_init() { standin_note("arena, grid and particles"); }
void background_points_init() { standin_note("arena, grid and particles"); }
void grid_create() { standin_note("arena, grid and particles"); }
void arena_setup() { standin_note("arena, grid and particles"); }

}  // namespace title
