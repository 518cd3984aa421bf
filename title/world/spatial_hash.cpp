/*
 * Bins circles into a uniform grid by counting sort, so the items of one cell end up side by side.
 * The grid's geometry sits in globals shared by the instances and must be set before
 * spatial_hash_create, which sizes its tables from it. Inserts append to items in call order; only
 * the build moves them into sorted_items. After it, cell c owns sorted_items from cell_start[c] up
 * to, not including, cell_start[c + 1].
 */
#include "world/spatial_hash.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/diag.h"
#include "runtime/kernel/log.h"
#include "world/arena.h"

namespace title {

float hash_origin_x = 0.0f;
float hash_origin_y = 0.0f;
float hash_width = 0.0f;
float hash_height = 0.0f;
int32_t hash_columns = 0;
int32_t hash_rows = 0;
int32_t hash_cell_table_size = 0;
float hash_inv_cell_x = 0.0f;
float hash_inv_cell_y = 0.0f;

namespace {

bool geometry_valid = false;

int32_t trunc_column(float x) { return static_cast<int32_t>((x + hash_origin_x) * hash_inv_cell_x); }
int32_t trunc_row(float y) { return static_cast<int32_t>((y + hash_origin_y) * hash_inv_cell_y); }

int32_t clamp_int(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

int32_t spatial_hash_count_from_span(float span) {
  // Adding a half before truncating rounds to the nearest count: a span of 1000 gives 31.25 + 0.5,
  // so 31, and 1008 gives 32.
  const float v = std::fma(span, hash_cells_per_unit, hash_round_bias);
  // Casting NaN or an out-of-range float to int is undefined, so those cases leave before the
  // cast. The upper literal rounds to 2^31 as a float, hence >=; -2^31 is exact, so < is enough.
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

bool spatial_hash_geometry_set(float extent_x, float extent_y) {
  hash_origin_x = extent_x + hash_margin;
  hash_origin_y = extent_y + hash_margin;
  hash_width = (extent_x + hash_margin) * span_scale;
  hash_height = (extent_y + hash_margin) * span_scale;
  const int32_t columns = spatial_hash_count_from_span(hash_width);
  const int32_t rows = spatial_hash_count_from_span(hash_height);
  // Both at least 1, so the product is checked against the bound in 64 bits before it is kept.
  const bool sized = columns >= 1 && rows >= 1;
  const int64_t slots = sized ? int64_t{columns} * rows + 1 : 0;
  geometry_valid = sized && slots <= kHashMaxCellSlots;
  if (!geometry_valid) {
    TITLE_LOG_ERROR(title_log_category(),
                    "spatial hash geometry refused: %d columns x %d rows for extents %g x %g "
                    "(needs at least 1 of each and at most %d cells)",
                    columns, rows, static_cast<double>(extent_x), static_cast<double>(extent_y),
                    kHashMaxCellSlots - 1);
    // With no columns or rows spatial_hash_cell_of rejects each point, so spatial_hash_insert
    // stores nothing.
    hash_columns = 0;
    hash_rows = 0;
    hash_cell_table_size = 0;
    return false;
  }
  hash_columns = columns;
  hash_rows = rows;
  hash_cell_table_size = static_cast<int32_t>(slots);
  hash_inv_cell_x = hash_cells_per_unit;
  hash_inv_cell_y = hash_cells_per_unit;
  return true;
}

bool hash_geometry_valid() { return geometry_valid; }

bool spatial_hash_create(SpatialHash& hash) {
  if (!geometry_valid) return false;
  const size_t items = sizeof(SpatialHashItem) * kSpatialHashCapacity;
  const size_t words = sizeof(int32_t) * static_cast<size_t>(hash_cell_table_size);
  // The tables follow each other as sorted_items, cell_start, items, cell_cursor; they hold only
  // four-byte members, so each stays aligned whatever the cell count. Release an instance before
  // creating it again, since its block pointer is overwritten.
  auto* block = static_cast<uint8_t*>(std::malloc(2 * items + 2 * words));
  if (block == nullptr) return false;
  hash.block = block;
  hash.sorted_items = reinterpret_cast<SpatialHashItem*>(block);
  hash.cell_start = reinterpret_cast<int32_t*>(block + items);
  hash.items = reinterpret_cast<SpatialHashItem*>(block + items + words);
  hash.cell_cursor = reinterpret_cast<int32_t*>(block + 2 * items + words);
  hash.item_count = 0;
  // A lookup before the first build finds every cell empty.
  std::memset(hash.cell_start, 0, words);
  hash.cells_empty = true;
  return true;
}

void spatial_hash_release(SpatialHash& hash) {
  std::free(hash.block);
  hash = SpatialHash{};
}

// The last build's cell_start and sorted_items stay readable until the next build. cells_empty is
// left alone, so a build of no items still zeroes a table that was in use.
void spatial_hash_clear(SpatialHash& hash) { hash.item_count = 0; }

int32_t spatial_hash_cell_of(const Point2& position) {
  const int32_t column = trunc_column(position.x);
  const int32_t row = trunc_row(position.y);
  if (column < 0 || row < 0 || column >= hash_columns || row >= hash_rows) return -1;
  return row * hash_columns + column;
}

void spatial_hash_cell_range(const Point2& position, float radius, int32_t& first,
                             int32_t& columns, int32_t& rows) {
  const int32_t c0 = trunc_column(position.x - radius);
  const int32_t c1 = trunc_column(position.x + radius);
  const int32_t r0 = trunc_row(position.y - radius);
  const int32_t r1 = trunc_row(position.y + radius);
  // The end is exclusive, hence the + 1 below. With x + hash_origin_x = 100 and radius 40 the
  // square runs from 60 to 140, over columns 1 to 4, so the count is 5 - 1 = 4.
  const int32_t start_column = clamp_int(c0, 0, hash_columns - 1);
  const int32_t end_column = clamp_int(c1 + 1, 0, hash_columns);
  const int32_t start_row = clamp_int(r0, 0, hash_rows - 1);
  const int32_t end_row = clamp_int(r1 + 1, 0, hash_rows);
  first = start_row * hash_columns + start_column;
  columns = end_column - start_column;
  rows = end_row - start_row;
}

bool spatial_hash_insert_cell(SpatialHash& hash, int32_t cell, const Point2& position,
                              float radius, float value) {
  if (hash.item_count >= kSpatialHashCapacity) return false;
  // The build counts items per cell into a table of hash_cell_table_size words.
  assert(cell >= 0 && cell < hash_cell_table_size && "spatial hash cell out of range");
  hash.items[hash.item_count++] = {cell, position.x, position.y, radius * radius, value};
  return true;
}

bool spatial_hash_insert(SpatialHash& hash, const Point2& position, float radius, float value) {
  if (hash.item_count >= kSpatialHashCapacity) return false;
  if (spatial_hash_cell_of(position) == -1) return true;
  int32_t first = 0;
  int32_t columns = 0;
  int32_t rows = 0;
  spatial_hash_cell_range(position, radius, first, columns, rows);
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t row_first = first + r * hash_columns;
    for (int32_t c = 0; c < columns; ++c) {
      if (!spatial_hash_insert_cell(hash, row_first + c, position, radius, value)) return false;
    }
  }
  return true;
}

void spatial_hash_build(SpatialHash& hash) {
  // A hash never created (no grid yet, as in tests of the view alone) holds nothing to sort.
  if (hash.block == nullptr) return;
  const int32_t count = hash.item_count;
  if (count == 0 && hash.cells_empty) return;
  // The size comes from the current globals, not the instance, so the geometry must not change
  // while a hash holds its block.
  const size_t words = sizeof(int32_t) * static_cast<size_t>(hash_cell_table_size);
  std::memset(hash.cell_cursor, 0, words);
  std::memset(hash.cell_start, 0, words);
  // cell_cursor first counts the items per cell, then becomes each cell's next free slot. Counts
  // 2, 0, 3 give starts 0, 2, 2 and 5 for the entry after them, so an empty cell has the same
  // start as its successor.
  for (int32_t i = 0; i < count; ++i) ++hash.cell_cursor[hash.items[i].cell];
  int32_t total = 0;
  for (int32_t k = 0; k < hash_cell_table_size; ++k) {
    const int32_t in_cell = hash.cell_cursor[k];
    hash.cell_start[k] = total;
    hash.cell_cursor[k] = total;
    total += in_cell;
  }
  // Walking the items in insertion order is what keeps the sort stable.
  for (int32_t i = 0; i < count; ++i) {
    const SpatialHashItem& item = hash.items[i];
    hash.sorted_items[hash.cell_cursor[item.cell]++] = item;
  }
  hash.cells_empty = count == 0;
}

}  // namespace title
