// The spring grid's model: a lattice of 133 x 89 points held by springs to their rest positions
// and their neighbours, pushed and pulled by the frame's objects. The main thread opens each grid
// frame (weights, parity flip, buffer set, forces, hash), the particle workers integrate the rows
// and write both vertex layers (grid_integrate.cpp), the main thread closes the frame. Rows 0 and
// 88 and columns 0 and 132 are the border: never integrated.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/gpu/device.h"
#include "world/frame_slots.h"
#include "world/spatial_hash.h"
#include "world/work_bands.h"
#include "world/world_sources.h"

namespace title {

inline constexpr int32_t kGridColumns = 133;
inline constexpr int32_t kGridRows = 89;
inline constexpr int32_t kGridPointCount = kGridColumns * kGridRows;  // 11,837
inline constexpr int32_t kGridLineQuads = 23012;   // 87 x 132 across, 88 x 131 down
inline constexpr int32_t kGridLineVertices = 4 * kGridLineQuads;
inline constexpr uint32_t kGridVertexStride = 28;
inline constexpr uint32_t kGridLineBufferBytes = kGridLineVertices * kGridVertexStride;
inline constexpr uint32_t kGridPointBufferBytes = kGridPointCount * kGridVertexStride;
inline constexpr int32_t kGridForceCapacity = 32;

struct GridPoint {
  float velocity[2];
  float position[2][2];  // double-buffered: slot grid_read_parity read, slot grid_parity written
  float rest[2];
  float uv[2];
};

struct GridForce {
  float x;
  float y;
  float cap;       // upper bound of its falloff term
  float strength;
};

struct GridState {
  int32_t force_count;
  uint8_t appear_active;
  uint8_t blast_active;
  float appear_x;
  float appear_y;
  float blast_x;
  float blast_y;
  GridForce forces[kGridForceCapacity];
};

struct GridLineVertex {
  float x, y, z, u, v, weight, edge;
};
struct GridPointVertex {
  float dx, dy, z, u, v, pad0, pad1;
};
static_assert(sizeof(GridLineVertex) == kGridVertexStride);
static_assert(sizeof(GridPointVertex) == kGridVertexStride);

// The grid at rest. A frame with quiet inputs (no force, appearing player, Blast or hash circle)
// that follows a quiet frame that moved no point computes what that frame did; once every frame
// slot's buffers hold the vertices of the same positions and the same line key (width, plane,
// weights, extents), the frame is skipped: no row is integrated or written, and the particle
// frame may run without the workers.
struct GridRest {
  bool first = true;        // no frame since the start or a lattice reset
  bool still = false;       // the points are a fixed point of a quiet frame
  bool quiet = false;       // the last frame's inputs were quiet
  bool skip = false;        // this frame integrates and writes nothing
  int32_t same_frames = 0;  // frames in a row whose vertices equal the frame before's
  float key[12] = {};       // the last frame's line key
};
extern GridRest grid_rest;
// Set by a row in which some point moved or had a velocity this frame (read by the main thread
// once the workers are parked).
extern std::atomic<uint32_t> grid_rows_moved;

extern GridPoint* grid_points;
extern GridState grid_state;
extern SpatialHash grid_hash;
extern D3DVertexBuffer* grid_line_buffers[kFrameSlots];
// The point layer's buffers are grid_mesh_buffers (world/grid.h), as the renderer names them.
extern GridLineVertex* grid_line_vertices;    // locked between begin and end of a grid frame
extern GridPointVertex* grid_point_vertices;
extern WorkBands grid_row_bands;  // the interior rows not yet claimed this frame
extern int32_t grid_parity;
extern int32_t grid_read_parity;
extern float grid_line_weights[8];
extern float grid_fade;

// The point array and the hash, then the buffers; false (each failure logged by name) when any is
// missing.
bool grid_start();
// The point array alone, every pair zeroed (once; later calls keep it).
bool grid_points_create();
// The line, point and index buffers (the index buffer written once).
bool grid_buffers_create();
// Every point on the lattice of arena half extents (x, y): both position slots and rest on the
// lattice position, uv its texture coordinate, velocity kept. Nothing before the grid exists.
void grid_lattice_reset(float x, float y);
// Opens a grid frame: row bands, weights, parity flip, frame slot, forces and hash from
// `sources`, buffer locks. Main thread, workers parked.
void grid_begin_frame(const WorldSources& sources);
// After the forces: whether this frame rests (grid_rest), from the last frame's outcome.
void grid_rest_step();
// The forces, appearing player, Blast and the hash circles of one frame.
void grid_gather_forces(GridState& state, SpatialHash& hash, const WorldSources& sources);
// Integrates the rows worker `worker` of `workers` claims (workers, between begin and end; one
// caller alone as worker 0 of 1 integrates every row).
void grid_integrate_worker_share(int32_t worker, int32_t workers);
void grid_integrate_rows(const GridState& state, int32_t worker, int32_t workers);
// Unlocks the frame's buffers.
void grid_end_frame();

// The line layer's fade moves this fraction toward 1 in a game and toward 0 elsewhere per drawn
// frame; at or below the threshold nothing is drawn. The lines show about the cube of the fade:
// their width follows it, and so does the resting light, which lights them squared. At 0.05 a
// game's lattice stayed faint for its first second; at 0.15 it reads a third of a second in.
inline constexpr float grid_fade_rate = 0.15f;
inline constexpr float grid_visible_threshold = 0.01f;

// Forces of the gathering.
inline constexpr float attractor_grid_cap = 4.0f;
inline constexpr float attractor_grid_gain = 6.0f;
inline constexpr float attractor_pulse_cap = 8.0f;
inline constexpr float attractor_pulse_strength = -40.0f;
inline constexpr float grid_zone_push = 2.0f;
inline constexpr float grid_bullet_push = 1.2f;
inline constexpr float grid_marker_radius = 60.0f;
inline constexpr float grid_marker_push = 2.5f;
// Flag of an object that neither enters the hash nor pushes the grid.
inline constexpr uint32_t kFlagNoGridForce = 0x100000;

}  // namespace title
