// The one walk of a cell grid under a square that hits, blasts and queries share: rows from the
// square's first to its last, and within a row columns from first to last, each step modulo 32;
// the members of a cell oldest first. A search that takes the first match takes the first in this
// order. A square 1024 units or wider wraps onto itself (the grid repeats every 1024 units), so
// every caller keeps its squares far below that.
#pragma once

#include <bit>
#include <cstdint>

#include "objects/cell_grids.h"
#include "runtime/kernel/crt.h"

namespace title {

// Row or column of a coordinate, as the cell formula takes it.
inline int32_t cell_walk_index(float v) {
  return (zev::kernel::crt::ToInt32Saturating(v) >> 5) & (kCellGridSide - 1);
}

// Calls visit(owner) for each member of the cells under [xa, xb] x [ya, yb] until it returns
// true; returns true when it stopped early. A null grid visits nothing. The visitor must not
// unlink members (deletion is deferred while any walk may run).
// Only the cells a row's word marks as occupied are read, in the same order; the word is read
// again after each cell, so a cell a visitor fills further along the row is still visited.
template <class Visit>
bool cell_walk(const CellGridNode* grid, float xa, float ya, float xb, float yb, Visit&& visit) {
  if (grid == nullptr) return false;
  const int32_t col_a = cell_walk_index(xa);
  const int32_t col_b = cell_walk_index(xb);
  const int32_t row_a = cell_walk_index(ya);
  const int32_t row_b = cell_walk_index(yb);
  const uint32_t* rows = cell_grid_rows(grid);
  // Columns after col_a up to col_b, modulo 32; `within` keeps the bits of the span, counted from
  // col_a once a row's word is turned so that col_a is its bit 0.
  const auto span = static_cast<uint32_t>((col_b - col_a) & (kCellGridSide - 1));
  const uint32_t within = span == kCellGridSide - 1 ? ~0u : (2u << span) - 1u;
  for (int32_t row = row_a;; row = (row + 1) & (kCellGridSide - 1)) {
    for (uint32_t from = 0; from <= span;) {
      const uint32_t ahead = std::rotr(rows[row], col_a) & within & (~0u << from);
      if (ahead == 0) break;
      const auto step = static_cast<uint32_t>(std::countr_zero(ahead));
      const int32_t col = (col_a + static_cast<int32_t>(step)) & (kCellGridSide - 1);
      const CellGridNode& head = grid[row * kCellGridSide + col];
      for (const CellGridNode* n = head.next; n != &head; n = n->next) {
        if (visit(n->owner)) return true;
      }
      from = step + 1;
    }
    if (row == row_b) break;
  }
  return false;
}

}  // namespace title
