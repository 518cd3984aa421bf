// The one walk of a cell grid under a square that hits, blasts and queries share: rows from the
// square's first to its last, and within a row columns from first to last, each step modulo 32;
// the members of a cell oldest first. A search that takes the first match takes the first in this
// order. A square 1024 units or wider wraps onto itself (the grid repeats every 1024 units), so
// every caller keeps its squares far below that.
#pragma once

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
template <class Visit>
bool cell_walk(const CellGridNode* grid, float xa, float ya, float xb, float yb, Visit&& visit) {
  if (grid == nullptr) return false;
  const int32_t col_a = cell_walk_index(xa);
  const int32_t col_b = cell_walk_index(xb);
  const int32_t row_a = cell_walk_index(ya);
  const int32_t row_b = cell_walk_index(yb);
  for (int32_t row = row_a;; row = (row + 1) & (kCellGridSide - 1)) {
    for (int32_t col = col_a;; col = (col + 1) & (kCellGridSide - 1)) {
      const CellGridNode& head = grid[row * kCellGridSide + col];
      for (const CellGridNode* n = head.next; n != &head; n = n->next) {
        if (visit(n->owner)) return true;
      }
      if (col == col_b) break;
    }
    if (row == row_b) break;
  }
  return false;
}

}  // namespace title
