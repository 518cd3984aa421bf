// The cell formula shared by the entity, bullet and kill-marker grids, the row words that mark
// occupied cells, and the walk under a square that reads only those.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "objects/cell_grids.h"
#include "objects/cell_walk.h"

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

// A grid with members placed by test: each member's owner is the member itself.
class CellWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(title::cell_grids_create());
    grid = title::entity_cell_grid;
    for (title::CellGridNode& m : members) title::cell_grid_node_init(m, &m);
  }
  void TearDown() override { title::cell_grids_release(); }

  // Member i into the cell of (x, y).
  void Place(int i, float x, float y) { title::cell_grid_relink(grid, members[i], x, y); }

  // What the walk visits, in order.
  std::vector<void*> Walked(float xa, float ya, float xb, float yb) const {
    std::vector<void*> out;
    title::cell_walk(grid, xa, ya, xb, yb, [&](void* m) {
      out.push_back(m);
      return false;
    });
    return out;
  }
  // The same read from every head under the square: rows, then columns, each from its first to
  // its last modulo 32.
  std::vector<void*> EveryHeadRead(float xa, float ya, float xb, float yb) const {
    std::vector<void*> out;
    const int32_t col_a = title::cell_walk_index(xa), col_b = title::cell_walk_index(xb);
    const int32_t row_a = title::cell_walk_index(ya), row_b = title::cell_walk_index(yb);
    for (int32_t row = row_a;; row = (row + 1) % 32) {
      for (int32_t col = col_a;; col = (col + 1) % 32) {
        const title::CellGridNode& head = grid[row * 32 + col];
        for (const title::CellGridNode* n = head.next; n != &head; n = n->next) {
          out.push_back(n->owner);
        }
        if (col == col_b) break;
      }
      if (row == row_b) break;
    }
    return out;
  }
  // Every row word against its heads: a bit set exactly where the head has members.
  void ExpectRowWordsMatchTheHeads() const {
    for (int32_t cell = 0; cell < title::kCellGridCells; ++cell) {
      const bool marked = ((title::cell_grid_rows(grid)[cell / 32] >> (cell % 32)) & 1u) != 0;
      EXPECT_EQ(marked, grid[cell].next != &grid[cell]) << "cell " << cell;
    }
  }

  title::CellGridNode* grid = nullptr;
  title::CellGridNode members[12];
};

TEST_F(CellWalk, VisitsWhatReadingEveryHeadFindsInTheSameOrder) {
  // Two members sharing a cell (oldest first), rows 1 to 3, the grid's last column and row, and
  // a cell far from every square.
  const struct {
    float x, y;
  } places[] = {{40, 40},  {45, 50},  {100, 40},  {1000, 40}, {10, 70},   {70, 100},
                {1020, 100}, {5, 1020}, {1020, 1020}, {500, 500}, {200, 200}, {40, 40}};
  for (int i = 0; i < 12; ++i) Place(i, places[i].x, places[i].y);
  struct Case {
    const char* what;
    float xa, ya, xb, yb;
  };
  const Case cases[] = {
      {"one cell", 41, 41, 60, 60},
      {"a square inside the grid", 0, 0, 130, 130},
      {"columns wrapping past the last", 990, 30, 110, 110},
      {"rows wrapping past the last", 0, 1000, 120, 80},
      {"both wrapping", -30, -30, 60, 60},
      {"all 32 columns from the middle", 512, 32, 1535, 96},
      {"all 32 columns from column 0", 0, 32, 1023, 96},
      {"only empty cells", 300, 300, 400, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Walked(c.xa, c.ya, c.xb, c.yb), EveryHeadRead(c.xa, c.ya, c.xb, c.yb));
  }
  // Members leaving and moving clear and set the words: the walk still matches the heads.
  title::cell_grid_unlink(members[3]);
  Place(0, 1000, 40);
  Place(11, 300, 300);
  Place(4, 10, 75);  // stays in its cell
  ExpectRowWordsMatchTheHeads();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", after the moves");
    EXPECT_EQ(Walked(c.xa, c.ya, c.xb, c.yb), EveryHeadRead(c.xa, c.ya, c.xb, c.yb));
  }
}

TEST_F(CellWalk, RowWordsFollowEveryLinkUnlinkAndRelease) {
  ExpectRowWordsMatchTheHeads();
  Place(0, 40, 40);
  Place(1, 41, 41);
  title::cell_grid_unlink(members[0]);  // the cell keeps a member
  ExpectRowWordsMatchTheHeads();
  title::cell_grid_unlink(members[1]);  // now it empties
  title::cell_grid_unlink(members[1]);  // a node in no cell: nothing
  ExpectRowWordsMatchTheHeads();
  Place(2, 1020, 1020);
  Place(3, 0, 0);
  // A second build detaches the members and starts with clear words.
  ASSERT_TRUE(title::cell_grids_create());
  grid = title::entity_cell_grid;
  ExpectRowWordsMatchTheHeads();
  EXPECT_EQ(members[2].cell, title::kEmptyCell);
}

// A visitor that fills a cell further along the row it is walking still meets that member there,
// as a walk reading every head would.
TEST_F(CellWalk, ACellFilledDuringTheWalkIsStillVisited) {
  Place(0, 10, 10);
  std::vector<void*> seen;
  title::cell_walk(grid, 0, 0, 200, 20, [&](void* m) {
    seen.push_back(m);
    if (m == &members[0]) Place(1, 150, 10);
    return false;
  });
  EXPECT_EQ(seen, (std::vector<void*>{&members[0], &members[1]}));
}

}  // namespace
