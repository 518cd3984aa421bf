// The join page's cursor on its 3 x 6 grid. Rows 0 and 1 hold six mode cells each; row 2 holds
// four layout cells under columns 0..3 and two pairs cells under columns 4 and 5, so moving
// between row 1 and row 2 goes through a map of columns. Disabled cells are skipped sideways and
// refuse the cursor.
#include "audio/cues/cue_ids.h"
#include "frontend/pages/join_page.h"

namespace title {

namespace {

// Row 2 column -> row 1 column, and row 1 column -> row 2 column.
constexpr int32_t kUpMap[kJoinColumns] = {0, 1, 1, 2, 3, 5};
constexpr int32_t kDownMap[kJoinColumns] = {0, 1, 3, 4, 4, 5};

bool CellEnabled(int32_t column, int32_t row) {
  return menu_item_enabled(kJoinColumns * row + column);
}

int32_t LimitColumn(int32_t column) {
  return column < 0 ? 0 : column >= kJoinColumns ? kJoinColumns - 1 : column;
}

}  // namespace

bool join_grid_navigate(uint32_t w) {
  const int32_t c = menu_get_cursor();
  int32_t row = c / kJoinColumns;
  int32_t column = c % kJoinColumns;
  row = row < 0 ? 0 : row >= kJoinRows ? kJoinRows - 1 : row;
  column = LimitColumn(column);
  if ((w & kInputUp) != 0 && row > 0) join_grid_move_up(&column, &row);
  if ((w & kInputDown) != 0 && row < kJoinRows - 1) join_grid_move_down(&column, &row);
  if ((w & kInputLeft) != 0) column = join_grid_find_in_row(column, row, -1);
  if ((w & kInputRight) != 0) column = join_grid_find_in_row(column, row, +1);
  const int32_t target = kJoinColumns * row + column;
  if (target == c || !menu_set_cursor(target)) return false;
  menu_reset_pulse();
  menu_play_cue(kCueMenuMove);
  return true;
}

int32_t join_grid_find_in_row(int32_t column, int32_t row, int32_t step) {
  for (int32_t k = column + step; k >= 0 && k < kJoinColumns; k += step) {
    if (CellEnabled(k, row)) return k;
  }
  return column;
}

void join_grid_move_up(int32_t* column, int32_t* row) {
  // Each round moves up one row; row 0 ends the search whatever it found.
  while (*row > 0) {
    if (*row == 2) {
      *column = kUpMap[LimitColumn(*column)];
      *row = 1;
    } else {
      *row = 0;
    }
    if (CellEnabled(*column, *row)) return;
    *column = join_grid_find_in_row(*column, *row, -1);
    if (CellEnabled(*column, *row)) return;
  }
}

void join_grid_move_down(int32_t* column, int32_t* row) {
  if (*row == 0) {
    *row = 1;
    if (CellEnabled(*column, *row)) return;
    *column = join_grid_find_in_row(*column, *row, -1);
    if (CellEnabled(*column, *row)) return;
  }
  if (*row == 1) {
    *column = kDownMap[LimitColumn(*column)];
    *row = 2;
    if (CellEnabled(*column, *row)) return;
    *column = join_grid_find_in_row(*column, *row, -1);
    if (!CellEnabled(*column, *row)) *column = join_grid_find_in_row(*column, *row, +1);
  }
}

}  // namespace title
