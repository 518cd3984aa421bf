// The cell formula shared by the entity, bullet and kill-marker grids.
#include <gtest/gtest.h>

#include <limits>

#include "objects/cell_grids.h"

namespace {

TEST(CellGrid, PointsMapToTheirWrappedCell) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float x, y;
    int32_t cell;
  };
  const Case cases[] = {
      {"just below the origin wraps to the last cell", -1.0f, -1.0f, 1023},
      {"truncation toward zero keeps -0.5 in column 0", -0.5f, 5.0f, 0},
      {"column 1, row 2", 40.0f, 70.0f, 65},
      {"one full wrap", 1024.0f, 1024.0f, 0},
      {"NaN saturates to the most negative int", nan, nan, 0},
      {"huge values saturate", 3e38f, -3e38f, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(title::cell_grid_cell_of(c.x, c.y), c.cell) << c.what;
  }
  for (const float x : {-700.0f, 13.5f, 990.0f}) {
    EXPECT_EQ(title::cell_grid_cell_of(x, 100.0f), title::cell_grid_cell_of(x + 1024.0f, 100.0f))
        << x;
  }
}

TEST(CellGrid, ExitReleasesOnlyItsGridAndASecondRunDoesNothing) {
  ASSERT_TRUE(title::cell_grids_create());
  title::cell_grid_release_exit(&title::entity_cell_grid);
  EXPECT_EQ(title::entity_cell_grid, nullptr);
  EXPECT_NE(title::kill_marker_cell_grid, nullptr);
  title::cell_grid_release_exit(&title::entity_cell_grid);
  title::cell_grid_release_exit(&title::kill_marker_cell_grid);
  EXPECT_EQ(title::kill_marker_cell_grid, nullptr);
  EXPECT_NE(title::bullet_cell_grid, nullptr);
  title::cell_grids_release();
}

}  // namespace
