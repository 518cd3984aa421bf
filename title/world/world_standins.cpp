// Stand-ins for the arena, grid and particle routines until they are built; each does nothing,
// and the buffers hold nothing, so the frame's passes run end to end. When the subsystem lands
// its real routine, delete its stand-in here in the same commit.
#include "foundation/standin_report.h"
#include "world/arena.h"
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

// ---- Effects and bounces the object model calls ----------------------------------------------

void effect_emit_burst(const Vec4& position, int32_t count, float speed) {
  (void)position, (void)count, (void)speed;
}

// Until the arena lands: a fixed arena and a plain clamp, so objects stay in sight.
float arena_extent_x = 480.0f;
float arena_extent_y = 320.0f;

bool rect_bounce_circle(Point2& position, Point2& normal, float radius, const Point2& min,
                        const Point2& max) {
  const float lo[2] = {min.x + radius, min.y + radius};
  const float hi[2] = {max.x - radius, max.y - radius};
  float* p[2] = {&position.x, &position.y};
  float n[2] = {0.0f, 0.0f};
  bool contact = false;
  for (int axis = 0; axis < 2; ++axis) {
    if (*p[axis] < lo[axis]) {
      *p[axis] = lo[axis];
      n[axis] = 1.0f;
      contact = true;
    } else if (*p[axis] > hi[axis]) {
      *p[axis] = hi[axis];
      n[axis] = -1.0f;
      contact = true;
    }
  }
  // A corner pushes back along the diagonal, still a unit normal.
  const float scale = (n[0] != 0.0f && n[1] != 0.0f) ? 0.70710678f : 1.0f;
  if (contact) normal = Point2{n[0] * scale, n[1] * scale};
  return contact;
}

bool arena_bounce_circle(Point2& position, Point2& normal, float radius) {
  return rect_bounce_circle(position, normal, radius, Point2{-arena_extent_x, -arena_extent_y},
                            Point2{arena_extent_x, arena_extent_y});
}

// ---- Particles and emitters ------------------------------------------------------------------

void particle_alloc(const Vec4& position, const Vec4& velocity, const Vec4& colour) {
  (void)position, (void)velocity, (void)colour;
}

void effect_colour_cycle(Vec4& out, const Vec4& point, float phase_offset) {
  (void)point, (void)phase_offset;
  out = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
}

}  // namespace title
