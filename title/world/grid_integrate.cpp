// The grid's hot path: each worker claims rows, first from its own band (world/work_bands.h);
// for every interior point of a row it sums the frame's pushes and pulls, pulls the point toward
// its rest position shifted by its neighbours' displacement, damps, moves and clamps it, then
// writes the row's line quads and point vertices from last frame's positions. A worker writes
// only its rows' velocities, write slots and vertex ranges, so no two workers write the same
// memory.
#include <bit>
#include <cmath>

#include "world/arena.h"
#include "world/grid_model.h"
#include "world/world_tunables.h"

namespace title {

namespace {

constexpr float grid_force_epsilon = 1.0f;
constexpr float grid_force_reach = 1.0f / 400.0f;  // forces act within 400 units
constexpr float grid_force_falloff = 40.0f;
constexpr float grid_near_limit = 1.0f;  // nothing acts on a point within 1 unit
constexpr float grid_cutoff_value = 0.0f;
constexpr float grid_hash_carry = 1.0f;
constexpr float grid_appear_pull = 1.0f;
constexpr float grid_blast_push = 0.8f;
constexpr float grid_neighbour_gain = 0.24f;  // below a quarter, so a dent settles
constexpr float grid_stiffness = 0.12f;
constexpr float grid_damping = 0.9f;
constexpr float grid_dead_band = 1e-4f;
constexpr float grid_step = 1.0f;
constexpr float grid_line_epsilon = 1e-6f;
constexpr float grid_edge_outer = 1.0f;
constexpr float grid_edge_inner = -1.0f;
static_assert(grid_damping < 1.0f);

constexpr int32_t kLastInteriorRow = kGridRows - 2;     // 87
constexpr int32_t kLastInteriorColumn = kGridColumns - 2;  // 131
constexpr int32_t kQuadsPerRow = 2 * kLastInteriorColumn + 1;  // 263

float inv_sqrt(float v) { return static_cast<float>(1.0 / std::sqrt(static_cast<double>(v))); }

struct RowContext {
  const GridState& state;
  int32_t read;
  int32_t write;
  float x_limit;
  float y_limit;
};

const float* read_pos(const GridPoint& p, int32_t read) { return p.position[read]; }

// True when the point moved or had a velocity, coming in or going out.
bool integrate_point(const RowContext& ctx, GridPoint& p) {
  const float px = p.position[ctx.read][0];
  const float py = p.position[ctx.read][1];
  const bool had_velocity = p.velocity[0] != 0.0f || p.velocity[1] != 0.0f;
  float ax = 0.0f;
  float ay = 0.0f;

  const GridState& st = ctx.state;
  for (int32_t k = 0; k < st.force_count; ++k) {
    const GridForce& f = st.forces[k];
    const float dx = f.x - px;
    const float dy = f.y - py;
    // Adding 1 to the squared distance keeps the root away from zero. dx * inv is nearly a unit
    // direction, so the pull is about strength * min(cap, 40 * inv): 100 units away that is 0.4 *
    // strength, and a cap of 4 takes over within about 10 units. A negative strength pushes.
    const float inv = inv_sqrt(dx * dx + dy * dy + grid_force_epsilon);
    const float factor = inv >= grid_force_reach
                             ? inv * f.strength * std::fmin(f.cap, grid_force_falloff * inv)
                             : grid_cutoff_value;
    if (inv < grid_near_limit) {
      ax += dx * factor;
      ay += dy * factor;
    }
  }

  // Only the cell under the point is searched; a point whose cell falls outside the table gets no
  // push from circles.
  const auto column = static_cast<int32_t>((px + hash_origin_x) * hash_inv_cell_x);
  const auto row = static_cast<int32_t>((py + hash_origin_y) * hash_inv_cell_y);
  if (column >= 0 && column < hash_columns && row >= 0 && row < hash_rows) {
    const int32_t cell = row * hash_columns + column;
    for (int32_t i = grid_hash.cell_start[cell]; i < grid_hash.cell_start[cell + 1]; ++i) {
      const SpatialHashItem& item = grid_hash.sorted_items[i];
      const float dx = px - item.x;
      const float dy = py - item.y;
      const float s = dx * dx + dy * dy;
      if (!(s < item.radius_sq)) continue;
      // Raising s to at least 1 makes the push equal item.value across the circle, except within 1
      // unit of its centre, where it shrinks to zero with dx and dy.
      const float push = item.value * inv_sqrt(std::fmax(s, grid_near_limit));
      ax = ax * grid_hash_carry + dx * push;
      ay = ay * grid_hash_carry + dy * push;
    }
  }

  // Neither this pull nor the Blast's push has a falloff: inv cancels the distance, so a far point
  // gets almost the full 1.0 or 0.8.
  if (st.appear_active != 0) {
    const float dx = st.appear_x - px;
    const float dy = st.appear_y - py;
    const float inv = inv_sqrt(dx * dx + dy * dy + grid_force_epsilon);
    if (inv < grid_near_limit) {
      ax += dx * (inv * grid_appear_pull);
      ay += dy * (inv * grid_appear_pull);
    }
  }
  if (st.blast_active != 0) {
    const float dx = st.blast_x - px;
    const float dy = st.blast_y - py;
    const float inv = inv_sqrt(dx * dx + dy * dy + grid_force_epsilon);
    if (inv < grid_near_limit) {
      ax -= dx * (inv * grid_blast_push);
      ay -= dy * (inv * grid_blast_push);
    }
  }

  // Target: the rest position shifted by the neighbours' displacements (A, B, L, R in order).
  const GridPoint* n[4] = {&p - kGridColumns, &p + kGridColumns, &p - 1, &p + 1};
  // Neighbours come from the read slot, which no worker writes, so the order of rows does not
  // affect the result. Only interior points may come here, since a border point lacks some of the
  // four. If all four are 10 units off in x, sx is 40 and the target moves 9.6.
  float sx = 0.0f;
  float sy = 0.0f;
  for (const GridPoint* q : n) {
    sx += read_pos(*q, ctx.read)[0] - q->rest[0];
    sy += read_pos(*q, ctx.read)[1] - q->rest[1];
  }
  const float tx = p.rest[0] + grid_neighbour_gain * sx;
  const float ty = p.rest[1] + grid_neighbour_gain * sy;

  float vx = p.velocity[0] + (tx - px) * grid_stiffness;
  float vy = p.velocity[1] + (ty - py) * grid_stiffness;
  // Damping scales the frame's forces as well as the old velocity: a constant push a, acting
  // alone, levels off at 9a.
  vx = grid_damping * (vx + ax);
  vy = grid_damping * (vy + ay);
  // Without the dead band, tiny velocities would linger and grid_rest_step would go on seeing
  // motion.
  if (std::fabs(vx) < grid_dead_band) vx = grid_cutoff_value;
  if (std::fabs(vy) < grid_dead_band) vy = grid_cutoff_value;
  p.velocity[0] = vx;
  p.velocity[1] = vy;

  float nx = px + vx * grid_step;
  float ny = py + vy * grid_step;
  // The clamp changes the position only; velocity into the wall is kept for the next frame.
  nx = nx < -ctx.x_limit ? -ctx.x_limit : (nx > ctx.x_limit ? ctx.x_limit : nx);
  ny = ny < -ctx.y_limit ? -ctx.y_limit : (ny > ctx.y_limit ? ctx.y_limit : ny);
  p.position[ctx.write][0] = nx;
  p.position[ctx.write][1] = ny;
  // Equal bits mean both slots hold the point at the same place. had_velocity makes the frame in
  // which a point stops still count as movement.
  return had_velocity || vx != 0.0f || vy != 0.0f ||
         std::bit_cast<uint32_t>(nx) != std::bit_cast<uint32_t>(px) ||
         std::bit_cast<uint32_t>(ny) != std::bit_cast<uint32_t>(py);
}

// One line quad from A to B, from the read positions.
void write_segment(GridLineVertex* quad, const GridPoint& a, const GridPoint& b, int32_t read,
                   float w, float z, float weight) {
  const float* pa = a.position[read];
  const float* pb = b.position[read];
  const float dx = pb[0] - pa[0];
  const float dy = pb[1] - pa[1];
  // k scales the segment's perpendicular to length w, so the quad is 2w wide. For A (0, 0), B (10,
  // 0) and w 1, k is about 0.1 and the corners are (0, 1), (0, -1), (10, -1), (10, 1). The epsilon
  // keeps k finite when A and B coincide.
  const float k = inv_sqrt(dx * dx + dy * dy + grid_line_epsilon) * w;
  const float nx = -dy * k;
  const float ny = dx * k;
  quad[0] = {pa[0] + nx, pa[1] + ny, z, a.uv[0], a.uv[1], weight, grid_edge_outer};
  quad[1] = {pa[0] - nx, pa[1] - ny, z, a.uv[0], a.uv[1], weight, grid_edge_inner};
  quad[2] = {pb[0] - nx, pb[1] - ny, z, b.uv[0], b.uv[1], weight, grid_edge_inner};
  quad[3] = {pb[0] + nx, pb[1] + ny, z, b.uv[0], b.uv[1], weight, grid_edge_outer};
}

// Stores each point's offset from rest, not its position, at the same index as in grid_points,
// which is the numbering the index buffer uses.
void write_point_row(int32_t r, int32_t read, float z) {
  for (int32_t c = 0; c < kGridColumns; ++c) {
    const int32_t i = r * kGridColumns + c;
    const GridPoint& p = grid_points[i];
    grid_point_vertices[i] = {p.position[read][0] - p.rest[0], p.position[read][1] - p.rest[1], z,
                              p.uv[0], p.uv[1], 0.0f, 0.0f};
  }
}

void process_row(const RowContext& ctx, int32_t r) {
  GridPoint* row = grid_points + r * kGridColumns;
  bool moved = false;
  // `|=` does not short-circuit, so the rest of the row is integrated even after one point has
  // moved.
  for (int32_t c = 1; c <= kLastInteriorColumn; ++c) moved |= integrate_point(ctx, row[c]);
  if (moved) grid_rows_moved.store(1, std::memory_order_relaxed);

  const float w = grid_line_width.value * grid_fade;
  const float z = grid_plane_z.value;
  const int32_t read = ctx.read;
  // Row 0 is never claimed, so row 1 also writes the 131 segments that join the two, at the start
  // of the buffer.
  if (r == 1) {
    for (int32_t c = 1; c <= kLastInteriorColumn; ++c) {
      write_segment(grid_line_vertices + 4 * (c - 1), grid_points[c], grid_points[kGridColumns + c],
                    read, w, z, grid_line_weights[c % 8]);
    }
  }
  // Each row fills 263 quads after those first 131: row 1 starts at 263 - 132 = 131, and row 87
  // starts at 22749 and ends at 23012, the buffer's quad count. Fixed offsets let rows be written
  // in any order.
  GridLineVertex* quad = grid_line_vertices + 4 * (kQuadsPerRow * r - kLastInteriorColumn - 1);
  const float across = grid_line_weights[r % 8];
  write_segment(quad, row[0], row[1], read, w, z, across);
  quad += 4;
  for (int32_t c = 1; c <= kLastInteriorColumn; ++c) {
    write_segment(quad, row[c], row[c + 1], read, w, z, across);
    write_segment(quad + 4, row[c], row[c + kGridColumns], read, w, z, grid_line_weights[c % 8]);
    quad += 8;
  }

  // Border rows 0 and 88 belong to no band, so the rows beside them write their point vertices.
  if (r == 1) write_point_row(0, read, z);
  write_point_row(r, read, z);
  if (r == kLastInteriorRow) write_point_row(kLastInteriorRow + 1, read, z);
}

}  // namespace

void grid_integrate_rows(const GridState& state, int32_t worker, int32_t workers) {
  const RowContext ctx{state, grid_read_parity, grid_parity, arena_extent_x, arena_extent_y};
  for (int32_t r = work_bands_take(grid_row_bands, worker, workers); r >= 0;
       r = work_bands_take(grid_row_bands, worker, workers)) {
    process_row(ctx, r);
  }
}

void grid_integrate_worker_share(int32_t worker, int32_t workers) {
  // grid_end_frame nulls the vertex pointers, so a call outside an open grid frame does nothing.
  if (grid_points == nullptr || grid_line_vertices == nullptr || grid_point_vertices == nullptr ||
      grid_rest.skip) {
    return;
  }
  grid_integrate_rows(grid_state, worker, workers);
}

}  // namespace title
