// Stand-ins for the arena, grid and particle routines until they are built; each does nothing,
// and the buffers hold nothing, so the frame's passes run end to end. When the subsystem lands
// its real routine, delete its stand-in here in the same commit.
#include "foundation/standin_report.h"
#include "world/effects.h"
#include "world/grid.h"
#include "world/particles.h"
#include "world/world_startup.h"

namespace title {

// ---- Start-up -------------------------------------------------------------------------------

void particle_pool_init() { standin_note("arena, grid and particles"); }
void debris_system_init() { standin_note("arena, grid and particles"); }
void background_points_init() { standin_note("arena, grid and particles"); }
void grid_create() { standin_note("arena, grid and particles"); }
void arena_setup() { standin_note("arena, grid and particles"); }

// ---- The frame's buffers and draws ----------------------------------------------------------

D3DVertexBuffer* grid_mesh_buffers[kFrameSlots] = {};
uint32_t grid_frame_index = 0;
D3DIndexBuffer* grid_index_buffer = nullptr;
D3DVertexBuffer* particle_sprite_buffers[kFrameSlots * kParticleWorkers] = {};
D3DVertexBuffer* particle_line_buffers[kFrameSlots * kParticleWorkers] = {};
uint32_t particle_frame_index = 0;
int32_t particle_counts[kParticleWorkers] = {};

void grid_draw(uint8_t in_game, D3DTexture* texture) { (void)in_game, (void)texture; }

void arena_walls_draw(D3DTexture* texture) { (void)texture; }

void background_points_draw() {}

void debris_draw() {}

void effect_draw_background() {}

void floating_texts_draw() {}

}  // namespace title
