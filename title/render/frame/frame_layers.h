// What the frame composition reaches in other subsystems: their draw routines, the per-frame
// vertex buffers it draws whole, and the few session queries it asks. Each is declared here under
// the name its owner gives it; until the owner lands, title/render/frame_layer_standins.cpp holds
// a stand-in that draws nothing (and data that holds nothing), so the frame runs end to end.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"
#include "foundation/vector_types.h"

namespace title {

// ---- Game flow: the session's state, asked by the background and scene passes --------------

// Non-zero while the session is paused, the system interface is up, or free look is on without
// the switch that lets the game run during it: the background layer is not redrawn then.
uint8_t session_input_blocked();
// Non-zero while a game is being played or is paused; the grid fades in while it is set.
uint8_t session_is_in_game();

// ---- Game object model: the object walks of the object fill --------------------------------

// The object lists the frame walks, in the object model's own lists.
enum class DrawList : uint8_t {
  kPowerUp,
  kEntity,  // players are skipped: they are drawn from their own list
  kBlast,
  kBullet,
  kShapeGhost,
  kPlayer,
  kPickup,
};
// Calls the draw dispatch (`object_draw`) of every member of the list that is not dead, in list
// order; writes only into the batches the object fill holds open.
void object_list_draw(DrawList list);
// Glow lines between the two posts of every gate pair, into the object glow pair.
void gate_beams_draw();
// Glow-stroke labels over the power-ups, into the object glow pair.
void power_up_labels_draw();
// Glow lines along the arena edges during single-player play, into the object glow pair.
void arena_edge_markers_draw();
// The object model's empty hook, called after the floating texts.
void entity_noop_hook();

// What the diagnostic rings read of one object of the all-objects list.
struct ObjectRingInfo {
  float x, y;          // position
  float vx, vy;        // velocity
  float radius;
  uint8_t dead;        // the dead flag is set
  uint8_t is_bullet;   // type id 5
};
// Calls visit(info, context) for every member of the all-objects list, dead or alive, in order.
void object_list_visit_all(void (*visit)(const ObjectRingInfo& info, void* context),
                           void* context);

// ---- Arena, grid and particles: buffers written by the workers, and their draws -------------

inline constexpr uint32_t kFrameSlots = 3;
inline constexpr uint32_t kParticleWorkers = 6;
inline constexpr uint32_t kGridMeshIndexCount = 46464;  // 88 x 132 quads
inline constexpr uint32_t kGridMeshStride = 28;
inline constexpr uint32_t kParticleSpriteStride = 28;
inline constexpr uint32_t kParticleLineStride = 32;

// The grid mesh of each frame slot (one vertex per grid point) and the slot the last completed
// grid update wrote; the shared quad-list indices. Null buffers are not drawn.
extern D3DVertexBuffer* grid_mesh_buffers[kFrameSlots];
extern uint32_t grid_frame_index;
extern D3DIndexBuffer* grid_index_buffer;
// Per worker and frame slot (entry slot x 6 + worker): particle sprites and particle line quads;
// the slot drawn this frame; how many particles each worker wrote into it.
extern D3DVertexBuffer* particle_sprite_buffers[kFrameSlots * kParticleWorkers];
extern D3DVertexBuffer* particle_line_buffers[kFrameSlots * kParticleWorkers];
extern uint32_t particle_frame_index;
extern int32_t particle_counts[kParticleWorkers];

// Grid lines of the current slot, lit by `texture`; fades in while `in_game` is set.
void grid_draw(uint8_t in_game, D3DTexture* texture);
// The arena walls, lit by `texture`.
void arena_walls_draw(D3DTexture* texture);
// The background point field.
void background_points_draw();
// Every live debris fragment: a glow line into the debris pair and a sprite into the glow
// sprite batch.
void debris_draw();
// Cycling glow lines across the arena while the background effect runs, into the object pair.
void effect_draw_background();
// The floating score texts, into the text line pair.
void floating_texts_draw();

// ---- Front end ------------------------------------------------------------------------------

// The current page: the text line pair, the panel fills and the front-end glow pair (held open
// by the scene pass), and its screen rectangles.
void frontend_render();
// Multiplies both bloom weights of the composite; the front end's state.
extern float composite_bloom_factor;

// ---- Draw queues, test patterns and flat lines (draw_line_quad is in wide_lines.h) -------

// Every queued glow segment, into the object pair; the queue is not changed.
void glow_line_queue_draw();
// The queued screen rectangles of kind 0 (under the layout view) and of the other kind (under
// the screen view), with whatever program is bound.
void screen_rects_draw_a();
void screen_rects_draw_b();
// The pattern `test_pattern_mode` selects; nothing for values outside 0..7.
void test_pattern_draw();
// A pixel-space line of the given width drawn at once (additive when `additive` is non-zero).
void draw_line_2d_wide(const Point2& p0, const Point2& p1, const Vec4& colour, uint32_t additive,
                       float width);

}  // namespace title
