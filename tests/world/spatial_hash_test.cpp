/*
 * Exercises a grid hash that files circles under the cells they touch, numbered row * hash_columns
 * + column. A frame clears the hash, inserts its circles and builds; the build groups the items by
 * cell in sorted_items and fills cell_start, so that cell k's items run from cell_start[k] up to,
 * but not including, cell_start[k + 1]. The grid's geometry is global rather than part of a hash:
 * it must be valid before a hash is created, and a change made by one test has to be undone before
 * the next.
 */
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/world/world_test_support.h"
#include "world/arena.h"
#include "world/spatial_hash.h"

namespace title {
namespace {

class SpatialHashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prismora::test::world::BuildWorldGlobalsOnce();
    ASSERT_TRUE(spatial_hash_create(hash_));
  }
  void TearDown() override {
    spatial_hash_release(hash_);
    // The geometry test ends with the globals refused, and BuildWorldGlobalsOnce builds them once
    // per binary, so without this the next SetUp could not create its hash.
    spatial_hash_geometry_set(arena_largest_extent_x, arena_largest_extent_y);
  }
  // The centre of cell (column, row).
  static Point2 Centre(int column, int row) {
    // Inverts cell = trunc((x + origin) * inv_cell). The added half lands mid-cell, where float
    // rounding cannot tip the point into a neighbour.
    return {(static_cast<float>(column) + 0.5f) / hash_inv_cell_x - hash_origin_x,
            (static_cast<float>(row) + 0.5f) / hash_inv_cell_y - hash_origin_y};
  }
  SpatialHash hash_;
};

TEST_F(SpatialHashTest, CirclesStoreOneItemPerCoveredCellRowByRow) {
  ASSERT_TRUE(spatial_hash_insert(hash_, Centre(4, 3), 0.0f, 1.0f));
  ASSERT_EQ(hash_.item_count, 1);
  EXPECT_EQ(hash_.items[0].cell, 3 * hash_columns + 4);

  spatial_hash_clear(hash_);
  // From the middle of column 4 a radius of one cell reaches columns 3..5; rows 3..4 from the
  // top edge of row 3.
  const float cell = 1.0f / hash_inv_cell_x;
  Point2 c = Centre(4, 3);
  // In cell units the centre is now (4.5, 3.75), so a radius of 0.6 spans 3.9 to 5.1 in x and 3.15
  // to 4.35 in y.
  c.y += 0.25f * cell;
  ASSERT_TRUE(spatial_hash_insert(hash_, c, 0.6f * cell, 2.0f));
  ASSERT_EQ(hash_.item_count, 6);
  const int32_t expected[6] = {3 * hash_columns + 3, 3 * hash_columns + 4, 3 * hash_columns + 5,
                               4 * hash_columns + 3, 4 * hash_columns + 4, 4 * hash_columns + 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(hash_.items[i].cell, expected[i]) << i;
  EXPECT_FLOAT_EQ(hash_.items[0].radius_sq, 0.36f * cell * cell);
}

TEST_F(SpatialHashTest, AFullHashStoresPartOfACircleThenRefusesAtOnce) {
  // A radius of 0 covers one cell, so each insert adds one item and exactly two places stay free.
  for (int i = 0; i < kSpatialHashCapacity - 2; ++i) {
    ASSERT_TRUE(spatial_hash_insert(hash_, Centre(1, 1), 0.0f, 0.0f));
  }
  const float cell = 1.0f / hash_inv_cell_x;
  Point2 corner = Centre(6, 6);
  // Half a cell each way moves the centre to (7, 7) in cell units, where four cells meet; 0.25
  // around it spans 6.75 to 7.25, which is columns and rows 6 and 7.
  corner.x += 0.5f * cell;
  corner.y += 0.5f * cell;
  EXPECT_FALSE(spatial_hash_insert(hash_, corner, 0.25f * cell, 0.0f));  // 4 cells, 2 fit
  EXPECT_EQ(hash_.item_count, kSpatialHashCapacity);
  EXPECT_FALSE(spatial_hash_insert(hash_, Centre(2, 2), 0.0f, 0.0f));
  EXPECT_EQ(hash_.item_count, kSpatialHashCapacity);
}

TEST_F(SpatialHashTest, BuildIsStableAndEndsWithTheCount) {
  spatial_hash_insert(hash_, Centre(5, 2), 0.0f, 1.0f);
  spatial_hash_insert(hash_, Centre(1, 0), 0.0f, 2.0f);
  spatial_hash_insert(hash_, Centre(5, 2), 0.0f, 3.0f);
  spatial_hash_build(hash_);
  // cell_start has one entry more than there are cells; the last one closes the last cell's range.
  EXPECT_EQ(hash_.cell_start[hash_cell_table_size - 1], 3);
  const int32_t cell = 2 * hash_columns + 5;
  ASSERT_EQ(hash_.cell_start[cell + 1] - hash_.cell_start[cell], 2);
  // Items of one cell keep their insertion order, here 1 before 3, although an item of another
  // cell went in between.
  EXPECT_EQ(hash_.sorted_items[hash_.cell_start[cell]].value, 1.0f);
  EXPECT_EQ(hash_.sorted_items[hash_.cell_start[cell] + 1].value, 3.0f);
  EXPECT_EQ(hash_.cell_start[7], hash_.cell_start[8]);  // an empty cell
}

// Builds of frames with and without items, in every order: each build's cells hold exactly its
// own items (a build of no item after one with items empties them; one with items after empty
// builds fills them).
TEST_F(SpatialHashTest, EachBuildHoldsOnlyItsOwnItemsAfterEmptyBuildsOrFullOnes) {
  struct Frame {
    const char* what;
    std::vector<std::pair<int, int>> cells;  // (column, row) of each item
  };
  const Frame frames[] = {
      {"nothing, just created", {}},
      {"nothing again", {}},
      {"items after empty builds", {{5, 2}, {1, 0}, {5, 2}}},
      {"nothing after items", {}},
      {"nothing again after that", {}},
      {"other items", {{3, 3}, {0, 1}}},
      {"the same items again", {{3, 3}, {0, 1}}},
  };
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.what);
    spatial_hash_clear(hash_);
    std::vector<int32_t> expected(static_cast<size_t>(hash_cell_table_size), 0);
    for (const auto& [column, row] : frame.cells) {
      ASSERT_TRUE(spatial_hash_insert(hash_, Centre(column, row), 0.0f, 1.0f));
      ++expected[static_cast<size_t>(row * hash_columns + column)];
    }
    spatial_hash_build(hash_);
    for (int32_t k = 0; k + 1 < hash_cell_table_size; ++k) {
      ASSERT_EQ(hash_.cell_start[k + 1] - hash_.cell_start[k], expected[static_cast<size_t>(k)])
          << "cell " << k;
    }
    EXPECT_EQ(hash_.cell_start[0], 0);
    EXPECT_EQ(hash_.cell_start[hash_cell_table_size - 1], static_cast<int32_t>(frame.cells.size()));
  }
}

TEST_F(SpatialHashTest, CellOfTruncatesTowardZeroAtTheLowEdge) {
  EXPECT_EQ(spatial_hash_cell_of({-hash_origin_x, -hash_origin_y}), 0);
  // One unit below the edge is a fraction of a cell and truncates to 0; a whole cell below gives
  // -1, which is outside.
  EXPECT_EQ(spatial_hash_cell_of({-hash_origin_x - 1.0f, -hash_origin_y}), 0);
  EXPECT_EQ(spatial_hash_cell_of({-hash_origin_x - 1.0f / hash_inv_cell_x, 0.0f}), -1);
  EXPECT_EQ(spatial_hash_cell_of({hash_origin_x + 1.0f, 0.0f}), -1);
  EXPECT_TRUE(spatial_hash_insert(hash_, {1.0e6f, 0.0f}, 5.0f, 1.0f));  // outside: not stored
  EXPECT_EQ(hash_.item_count, 0);
}

TEST_F(SpatialHashTest, GeometryCountsTruncateAndRefuseWhatCannotWork) {
  // Solves count = trunc(span * hash_cells_per_unit + hash_round_bias) for the span, so that 11.9
  // is what gets truncated.
  const float span_for_11_9 = (11.9f - hash_round_bias) / hash_cells_per_unit;
  EXPECT_EQ(spatial_hash_count_from_span(span_for_11_9), 11);
  const float span_for_minus_half = (-0.5f - hash_round_bias) / hash_cells_per_unit;
  EXPECT_EQ(spatial_hash_count_from_span(span_for_minus_half), 0);
  EXPECT_EQ(spatial_hash_count_from_span(std::numeric_limits<float>::quiet_NaN()),
            std::numeric_limits<int32_t>::min());

  // Extents whose spans give 11 columns and 7 rows.
  ASSERT_TRUE(spatial_hash_geometry_set(150.0f, 80.0f));
  EXPECT_EQ(hash_columns, 11);
  EXPECT_EQ(hash_rows, 7);
  // 11 * 7 = 77 cells, plus the closing entry of cell_start.
  EXPECT_EQ(hash_cell_table_size, 78);

  EXPECT_FALSE(spatial_hash_geometry_set(-hash_margin - 20.0f, 80.0f));
  // A refused set does not fall back to the 11 by 7 grid: the geometry becomes invalid.
  EXPECT_FALSE(hash_geometry_valid());
  EXPECT_FALSE(spatial_hash_geometry_set(std::numeric_limits<float>::quiet_NaN(), 80.0f));
  EXPECT_FALSE(spatial_hash_geometry_set(1.0e6f, 1.0e6f));  // far too many cells
  SpatialHash refused;
  EXPECT_FALSE(spatial_hash_create(refused));
}

}  // namespace
}  // namespace title
