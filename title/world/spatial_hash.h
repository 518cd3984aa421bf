// The spatial hash: which of this frame's circles may contain a point. Each frame the main thread
// clears it, inserts circles (one item per cell their bounding square touches) and sorts the
// items by cell with a stable counting sort; the workers then only read it. One fixed allocation
// per instance; nothing is allocated per frame.
//
// The cell geometry is shared by every instance and fixed once, by the construction of the
// globals, from the largest arena extents the game uses.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// Cell geometry. A point lies in column trunc((x + hash_origin_x) * hash_inv_cell_x) and row
// trunc((y + hash_origin_y) * hash_inv_cell_y); cell = row * hash_columns + column.
extern float hash_origin_x;
extern float hash_origin_y;
extern float hash_width;
extern float hash_height;
extern int32_t hash_columns;
extern int32_t hash_rows;
extern int32_t hash_cell_table_size;  // columns * rows + 1
extern float hash_inv_cell_x;
extern float hash_inv_cell_y;

// Beyond the arena's edge the hash still covers this much, so circles just outside still dent.
inline constexpr float hash_margin = 32.0f;
// One cell is 32 units square; the run-time inverse sizes are this same value.
inline constexpr float hash_cells_per_unit = 1.0f / 32.0f;
inline constexpr float hash_round_bias = 0.5f;
// More cells than this would make the per-cell tables absurd (and their count could wrap).
inline constexpr int32_t kHashMaxCellSlots = 1 << 20;
inline constexpr int32_t kSpatialHashCapacity = 4096;

// A column or row count from a span: span * hash_cells_per_unit + hash_round_bias, fused,
// truncated toward zero with saturation (NaN gives INT32_MIN).
int32_t spatial_hash_count_from_span(float span);
// Fixes the geometry for arena half extents (x, y). False, logged with the counts, when the
// columns or rows are below 1 or the cell table would exceed kHashMaxCellSlots; the geometry
// is then left unusable (hash_geometry_valid() false) and start-up must end.
bool spatial_hash_geometry_set(float extent_x, float extent_y);
bool hash_geometry_valid();

struct SpatialHashItem {
  int32_t cell;
  float x;
  float y;
  float radius_sq;
  float value;
};

struct SpatialHash {
  void* block = nullptr;  // the one allocation holding the four tables; owned
  SpatialHashItem* sorted_items = nullptr;
  int32_t* cell_start = nullptr;
  int32_t item_count = 0;
  SpatialHashItem* items = nullptr;
  int32_t* cell_cursor = nullptr;
  // cell_start is all zero (made so at creation, and by a build of no item): a build of no item
  // then has nothing to write, as at rest with nothing on the grid.
  bool cells_empty = false;
};

// Makes the one allocation for the current geometry and points the tables into it. False when
// the geometry is unusable or the allocation fails (the tables stay null). Main thread.
bool spatial_hash_create(SpatialHash& hash);
// Frees the block and clears the table pointers; harmless on an instance never created.
void spatial_hash_release(SpatialHash& hash);
void spatial_hash_clear(SpatialHash& hash);
// The cell of the point, or -1 outside the grid.
int32_t spatial_hash_cell_of(const Point2& position);
// The block of cells under the circle's bounding square, clipped to the grid.
void spatial_hash_cell_range(const Point2& position, float radius, int32_t& first,
                             int32_t& columns, int32_t& rows);
// One item for one cell; false when the hash holds kSpatialHashCapacity items.
bool spatial_hash_insert_cell(SpatialHash& hash, int32_t cell, const Point2& position,
                              float radius, float value);
// One item per covered cell, row by row. True with nothing stored for a centre outside the
// grid; false when the hash filled up (the items already stored stay).
bool spatial_hash_insert(SpatialHash& hash, const Point2& position, float radius, float value);
// Groups the items by cell into sorted_items (stable) and fills cell_start; the extra last
// entry equals item_count.
void spatial_hash_build(SpatialHash& hash);

}  // namespace title
