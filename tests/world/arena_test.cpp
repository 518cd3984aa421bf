/*
 * Checks the arena's limits, walls, grid lattice and random points against values worked out by
 * hand. The fixture sets the global half sizes to 10 and 5, so the walls stand at x = -10 and 10
 * and at y = -5 and 5, and puts the defaults back afterwards. The wall list and the generator are
 * global too, so the tests that depend on them clear or seed them first.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "foundation/random.h"
#include "tests/world/world_test_support.h"
#include "world/arena.h"
#include "world/grid_model.h"

namespace title {
namespace {

class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prismora::test::world::BuildWorldGlobalsOnce();
    arena_extent_x = 10.0f;
    arena_extent_y = 5.0f;
  }
  void TearDown() override {
    arena_extent_x = arena_default_extent_x;
    arena_extent_y = arena_default_extent_y;
  }
};

struct BounceCase {
  const char* what;
  Point2 position;
  float radius;
  bool contact;
  Point2 expect_position;
  Point2 expect_normal;
};

TEST_F(ArenaTest, BounceCircleKeepsItInsideAndNamesTheWall) {
  const float c = corner_normal_scale;
  const BounceCase cases[] = {
      {"edge exactly on the right limit", {9.0f, 0.0f}, 1.0f, false, {9.0f, 0.0f}, {7, 7}},
      {"past the right wall only", {12.0f, 1.0f}, 1.0f, true, {9.0f, 1.0f}, {-1.0f, 0.0f}},
      {"past the left wall only", {-11.0f, -2.0f}, 1.0f, true, {-9.0f, -2.0f}, {1.0f, 0.0f}},
      {"past the top wall only", {0.0f, 6.0f}, 0.5f, true, {0.0f, 4.5f}, {0.0f, -1.0f}},
      {"past the top and the left wall", {-12.0f, 9.0f}, 1.0f, true, {-9.0f, 4.0f}, {c, -c}},
  };
  for (const BounceCase& k : cases) {
    Point2 p = k.position;
    // Starts as a normal no wall has, so the first case can show it left alone. With radius 1 the
    // right limit is 10 - 1 = 9, and standing exactly on it is no contact.
    Point2 n{7.0f, 7.0f};
    EXPECT_EQ(arena_bounce_circle(p, n, k.radius), k.contact) << k.what;
    EXPECT_FLOAT_EQ(p.x, k.expect_position.x) << k.what;
    EXPECT_FLOAT_EQ(p.y, k.expect_position.y) << k.what;
    EXPECT_FLOAT_EQ(n.x, k.expect_normal.x) << k.what;
    EXPECT_FLOAT_EQ(n.y, k.expect_normal.y) << k.what;
  }
}

TEST_F(ArenaTest, RectangleNarrowerThanTheCircleLetsTheLowerLimitWin) {
  Point2 p{0.5f, 0.0f};
  Point2 n{};
  // x limits are [2, -1]: the point is below the lower and above the upper at once.
  ASSERT_TRUE(rect_bounce_circle(p, n, 1.0f, {1.0f, -10.0f}, {0.0f, 10.0f}));
  // +1 in x is the lower limit's normal; had the upper limit won, it would be -1.
  EXPECT_EQ(n.x, 1.0f);
  EXPECT_EQ(n.y, 0.0f);
  Point2 q{0.0f, 0.0f};
  EXPECT_TRUE(arena_bounce_point(q = {10.5f, 0.0f}, n));
  EXPECT_EQ(q.x, 10.0f);
}

TEST_F(ArenaTest, SetupTwiceLeavesTheFourSidesAndPutsTheLatticeOnTheWalls) {
  // The lattice must exist before arena_setup places its points. The second setup must replace the
  // walls: appending would make the count 8.
  ASSERT_TRUE(grid_points_create());
  arena_setup();
  arena_setup();
  ASSERT_EQ(arena_wall_count, 4);
  const Point2 normals[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(arena_walls[i].normal.x, normals[i].x) << i;
    EXPECT_FLOAT_EQ(arena_walls[i].normal.y, normals[i].y) << i;
  }
  const GridPoint& first = grid_points[0];
  EXPECT_EQ(first.rest[0], -10.0f);
  EXPECT_EQ(first.rest[1], -5.0f);
  EXPECT_EQ(first.position[0][0], -10.0f);
  EXPECT_EQ(first.position[1][1], -5.0f);
  EXPECT_EQ(first.uv[0], 0.0f);
  EXPECT_EQ(first.uv[1], 1.0f);
  const GridPoint& last = grid_points[kGridPointCount - 1];
  EXPECT_FLOAT_EQ(last.rest[0], 10.0f);
  EXPECT_FLOAT_EQ(last.rest[1], 5.0f);
}

TEST_F(ArenaTest, SeventeenthAndZeroLengthWallsChangeNothing) {
  arena_walls_clear();
  for (int i = 0; i < kArenaWallCapacity; ++i) {
    arena_add_wall({0.0f, static_cast<float>(i)}, {1.0f, static_cast<float>(i)});
  }
  // The refused wall starts at x = 5 and the stored ones at 0, so an overwritten last entry would
  // show.
  const WallSegment last = arena_walls[kArenaWallCapacity - 1];
  arena_add_wall({5.0f, 5.0f}, {6.0f, 6.0f});
  EXPECT_EQ(arena_wall_count, kArenaWallCapacity);
  EXPECT_EQ(arena_walls[kArenaWallCapacity - 1].p0.x, last.p0.x);

  arena_walls_clear();
  arena_add_wall({3.0f, 3.0f}, {3.0f, 3.0f});
  EXPECT_EQ(arena_wall_count, 0);
}

TEST_F(ArenaTest, EdgePointsAndRandomPoint) {
  Point2 p{9.0f, 9.0f};
  arena_edge_point(p, 4);
  EXPECT_EQ(p.x, 0.0f);
  // Arrives as the largest uint32_t, so it is an index far above the range and not a negative one.
  arena_edge_point(p, static_cast<uint32_t>(-1));
  EXPECT_EQ(p.y, 0.0f);
  arena_edge_point(p, 2);
  EXPECT_EQ(p.x, edge_point_x1);
  EXPECT_EQ(p.y, edge_point_y1);

  rng_seed(game_rng, 7);
  // The copy replays the draws, y before x: swapping them would change the point a seed gives. The
  // last check shows that both generators stand at the same place afterwards.
  MtRandom copy = game_rng;
  const float y = rng_float_signed(copy, arena_extent_y);
  const float x = rng_float_signed(copy, arena_extent_x);
  arena_random_point(p);
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
  EXPECT_EQ(rng_next_u32(game_rng), rng_next_u32(copy));
}

}  // namespace
}  // namespace title
