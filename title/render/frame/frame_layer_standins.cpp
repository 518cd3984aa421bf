// When a subsystem lands its real routine, delete its stand-in here in the same commit.
//
// Stand-ins for what the frame composition reaches in subsystems that do not exist yet: each
// draws nothing, and the buffers hold nothing, so the frame's passes run end to end.
#include "render/frame/frame_layers.h"

#include "render/device/render_constants.h"
#include "render/view/views.h"

namespace title {

// ---- Game flow ------------------------------------------------------------------------------

// With no session, only free look blocks input (the switch that lets the game run during free
// look is off by default).
uint8_t session_input_blocked() { return free_look.value != 0 ? 1 : 0; }

uint8_t session_is_in_game() { return 0; }

// ---- Game object model ----------------------------------------------------------------------

void object_list_draw(DrawList list) { (void)list; }

void gate_beams_draw() {}

void power_up_labels_draw() {}

void arena_edge_markers_draw() {}

void entity_noop_hook() {}

void object_list_visit_all(void (*visit)(const ObjectRingInfo& info, void* context),
                           void* context) {
  (void)visit, (void)context;
}

// ---- Arena, grid and particles --------------------------------------------------------------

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

// ---- Front end ------------------------------------------------------------------------------

void frontend_render() {}

float composite_bloom_factor = kLevelHigh;

}  // namespace title
