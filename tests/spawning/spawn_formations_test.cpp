// Formations and the test spawn actions on fake constructors: how many objects each shape makes,
// where they stand and which way they face, and the test actions' count and force.
#include <gtest/gtest.h>

#include <cmath>

#include "flow/scripted_mode.h"
#include "flow/spawn_constants.h"
#include "flow/spawn_formations.h"
#include "tests/spawning/spawn_fixtures.h"

namespace spawn_test {
namespace {

using title::Point2;
using enum title::SpawnCode;

// Wanderers take the heading they are given, so the formations' headings show.
class SpawnFormations : public SpawnTest {};

// Sides 0 and 1 are the walls at -Y and +Y, and sides 2 and 3 those at -X and +X.
// wall_placement_nearest numbers its walls the other way round, with 0 and 1 on the x axis, so an
// index can't be carried over from one to the other. In a half line, a last argument other than 0
// moves the line to the facing wall; 1 and 7 both do. Side 4 and half -1 make nothing.
TEST_F(SpawnFormations, WallLinesFillTheWallsTheScriptsCountOn) {
  // A line stands kWallInset inside its wall, every object of it clear of the other walls too.
  const float X = title::kArenaExtentX - title::kWallInset;
  const float Y = title::kArenaExtentY - title::kWallInset;
  struct Case {
    const char* what;
    void (*make)();
    size_t count;
    float fixed_x;  // NaN: the coordinate that runs
    float fixed_y;
    float heading;
  };
  // NaN marks the coordinate that varies along the line. It equals nothing, itself included, so
  // the loop has to ask std::isnan before it compares.
  const float run = std::nanf("");
  const Case cases[] = {
      {"side 0", [] { title::spawn_line_along_edge(kSpawnWanderer, 0, 0); }, 29, run, -Y,
       title::kHeadingInFromNegY},
      {"side 1", [] { title::spawn_line_along_edge(kSpawnWanderer, 1, 0); }, 29, run, Y,
       title::kHeadingInFromPosY},
      {"side 2", [] { title::spawn_line_along_edge(kSpawnWanderer, 2, 0); }, 19, -X, run,
       title::kHeadingInFromNegX},
      {"side 3", [] { title::spawn_line_along_edge(kSpawnWanderer, 3, 0); }, 19, X, run,
       title::kHeadingInFromPosX},
      {"half 0", [] { title::spawn_half_line_along_edge(kSpawnWanderer, 0, 0); }, 14, run, -Y,
       title::kHeadingInFromNegY},
      {"half 0 opposite", [] { title::spawn_half_line_along_edge(kSpawnWanderer, 0, 1); },
       14, run, Y, title::kHeadingInFromPosY},
      {"half 1", [] { title::spawn_half_line_along_edge(kSpawnWanderer, 1, 0); }, 14, run, Y,
       title::kHeadingInFromPosY},
      {"half 1 opposite", [] { title::spawn_half_line_along_edge(kSpawnWanderer, 1, 7); },
       14, run, -Y, title::kHeadingInFromNegY},
      {"half 2", [] { title::spawn_half_line_along_edge(kSpawnWanderer, 2, 0); }, 9, -X, run,
       title::kHeadingInFromNegX},
      {"half 3", [] { title::spawn_half_line_along_edge(kSpawnWanderer, 3, 0); }, 9, X, run,
       title::kHeadingInFromPosX},
      {"half 3 opposite", [] { title::spawn_half_line_along_edge(kSpawnWanderer, 3, 1); },
       9, -X, run, title::kHeadingInFromNegX},
      {"side 4", [] { title::spawn_line_along_edge(kSpawnWanderer, 4, 0); }, 0, run, run, 0.0f},
      {"half -1", [] { title::spawn_half_line_along_edge(kSpawnWanderer, -1, 0); },
       0, run, run, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fakes only append to this record, so without the clear the counts of earlier cases would
    // add up.
    made.clear();
    c.make();
    ASSERT_EQ(made.size(), c.count);
    for (const Made& m : made) {
      if (!std::isnan(c.fixed_x)) {
        EXPECT_EQ(m.at.x, c.fixed_x);
      }
      if (!std::isnan(c.fixed_y)) {
        EXPECT_EQ(m.at.y, c.fixed_y);
      }
      // Both coordinates are checked, so the running one is held to the inset as well: a line on
      // the -Y wall may not reach into the -X or +X wall.
      EXPECT_LE(std::fabs(m.at.x), X);
      EXPECT_LE(std::fabs(m.at.y), Y);
      EXPECT_EQ(m.heading, c.heading);
    }
  }
}

// Half 0 and half 1 turned to the opposite wall both land on the -Y wall, so together they cover
// it. That gives 14 + 14 = 28 objects, one fewer than the 29 of a full line.
TEST_F(SpawnFormations, HalvesOfOneWallMeetWithoutOverlap) {
  title::spawn_half_line_along_edge(kSpawnWanderer, 0, 0);
  title::spawn_half_line_along_edge(kSpawnWanderer, 1, 1);
  ASSERT_EQ(made.size(), 28u);
  // Index 13 is the last object of the first half and 14 the first of the second. The first half
  // has to end before x = 0.
  EXPECT_LT(made[13].at.x, 0.0f);
  // The places along the wall are drawn in toward the middle by the inset, in proportion.
  const float along = (title::kArenaExtentX - title::kWallInset) / title::kArenaExtentX;
  EXPECT_FLOAT_EQ(made[14].at.x, title::kEdgeStart * along);
  for (const Made& m : made) EXPECT_EQ(m.at.y, title::kWallInset - title::kArenaExtentY);
}

// Object i of n stands at (i + 0.5) / n of the way. Four objects over 100 units have steps of 25
// and stand at 12.5, 37.5, 62.5 and 87.5; a single one stands at the midpoint, and a count of 0
// makes none.
TEST_F(SpawnFormations, LineBetweenTwoPointsCentresEachObjectInItsStep) {
  title::spawn_line_between(kSpawnChaser, {-100.0f, 0.0f}, {100.0f, 40.0f}, 1);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].at.x, 0.0f);
  EXPECT_EQ(made[0].at.y, 20.0f);
  made.clear();
  title::spawn_line_between(kSpawnChaser, {0.0f, 0.0f}, {100.0f, 0.0f}, 4);
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0].at.x, 12.5f);
  EXPECT_EQ(made[3].at.x, 87.5f);
  made.clear();
  title::spawn_line_between(kSpawnChaser, {0.0f, 0.0f}, {100.0f, 0.0f}, 0);
  EXPECT_TRUE(made.empty());
}

// Object i stands at the start angle plus i times a full turn over the count, so four objects are
// a quarter turn apart: +x, +y, -x, -y from the centre.
TEST_F(SpawnFormations, RingsShareOutAFullTurnFacingTheirCentre) {
  const Point2 centre{50.0f, -20.0f};
  title::spawn_ring_around(kSpawnWanderer, 4, centre, 100.0f, 0.0f);
  ASSERT_EQ(made.size(), 4u);
  const Point2 expected[4] = {{150.0f, -20.0f}, {50.0f, 80.0f}, {-50.0f, -20.0f},
                              {50.0f, -120.0f}};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(made[i].at.x, expected[i].x, 1e-3);
    EXPECT_NEAR(made[i].at.y, expected[i].y, 1e-3);
    // Facing the centre: the heading's direction points back at it.
    const float hx = std::cos(made[i].heading);
    const float hy = std::sin(made[i].heading);
    EXPECT_NEAR(hx * 100.0f, centre.x - made[i].at.x, 1e-3);
    EXPECT_NEAR(hy * 100.0f, centre.y - made[i].at.y, 1e-3);
  }
  made.clear();
  title::spawn_ring_around(kSpawnWanderer, 4, centre, 100.0f, 1.57079633f);
  EXPECT_NEAR(made.at(0).at.x, 50.0f, 1e-3) << "the first object at the start angle";
  EXPECT_NEAR(made.at(0).at.y, 80.0f, 1e-3);
}

// The count is in pairs, so 3 makes 6 objects, with the two of a pair next to each other in the
// record. The first pair is 40 from the centre and each later one 30 further: with the centre at y
// = 30, the first stands at y = 70 and y = -10.
TEST_F(SpawnFormations, RowAcrossMakesPairsSymmetricAboutTheCentre) {
  const Point2 centre{10.0f, 30.0f};
  title::spawn_row_across(kSpawnWanderer, 3, centre, 0.0f, 40.0f, 30.0f);
  ASSERT_EQ(made.size(), 6u);
  const float distances[3] = {40.0f, 70.0f, 100.0f};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Made& a = made[2 * i];
    const Made& b = made[2 * i + 1];
    EXPECT_FLOAT_EQ(a.at.x + b.at.x, 2 * centre.x);
    EXPECT_FLOAT_EQ(a.at.y + b.at.y, 2 * centre.y);
    EXPECT_FLOAT_EQ(a.at.y - centre.y, distances[i]);
    EXPECT_FLOAT_EQ(a.heading, -title::kSideTurn);
    EXPECT_FLOAT_EQ(b.heading, title::kSideTurn);
  }
}

// The centre is so far out that every try is refused, which forces the longest path: four position
// draws, the fourth kept, then one word for the heading.
TEST_F(SpawnFormations, ClusterRetriesFourTimesThenUsesTheLastTry) {
  const Point2 outside{5000.0f, 0.0f};
  title::MtRandom reference = title::game_rng;
  title::spawn_cluster(kSpawnChaser, outside, 10.0f, 2);
  ASSERT_EQ(made.size(), 2u);
  for (const Made& m : made) {
    Point2 o;
    // Each draw overwrites o, so after the loop it holds the fourth try, the one the cluster
    // should have used.
    for (int32_t t = 0; t < 4; ++t) title::rng_point_in_square(o, reference, 10.0f);
    title::rng_next_u32(reference);  // the heading, after the position
    EXPECT_EQ(m.at.x, outside.x + o.x);
    EXPECT_EQ(m.at.y, outside.y + o.y);
  }
  // Equal next words show that the cluster drew no more and no less than the replay.
  EXPECT_EQ(title::rng_next_u32(title::game_rng), title::rng_next_u32(reference));
}

// The rings hold n and 2n objects, but a count of 1 gives 8 and 16. Random positions keep the
// count between 1 and 250, and the edge line makes its 19 whatever the count.
TEST_F(SpawnFormations, TestActionsMakeTheCountedObjectsOfTheTestCode) {
  struct Case {
    const char* what;
    int32_t count;
    void (*action)(int32_t);
    size_t made_count;
  };
  const Case cases[] = {
      {"rings at count 1", 1, title::test_spawn_rings_around_lead, 8 + 16},
      {"rings at count 3", 3, title::test_spawn_rings_around_lead, 3 + 6},
      {"row at count 3", 3, title::test_spawn_row_across_lead, 6},
      {"random at count 5", 5, title::test_spawn_random_positions, 5},
      {"random at a billion", 1000000000, title::test_spawn_random_positions, 250},
      {"random at 0", 0, title::test_spawn_random_positions, 1},
      {"edge line 2", 1, title::test_spawn_edge_line_2, 19},
      {"nothing", 4, title::test_spawn_nothing, 0},
  };
  // The rings and the row are built around the lead, so they would make nothing without this
  // player.
  AddPlayer({0.0f, 0.0f});
  title::test_spawn_code.value = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    made.clear();
    title::test_spawn_count.value = c.count;
    c.action(0);
    EXPECT_EQ(made.size(), c.made_count);
    for (const Made& m : made) EXPECT_EQ(m.code, 3);
  }
}

// No player is added here, so the lead formations have nothing to stand around, while the random
// positions and edge lines work without one.
TEST_F(SpawnFormations, LeadFormationsNeedALeadAndOnlyTestActionsForceAttractors) {
  title::spawn_ring_around_lead(kSpawnChaser, 4, 50.0f);
  title::test_spawn_row_across_lead(0);
  EXPECT_TRUE(made.empty());

  title::attractor_spawn_block.value = 1;
  title::test_spawn_code.value = 5;
  title::test_spawn_count.value = 3;
  title::test_spawn_random_positions(0);
  title::test_spawn_edge_line_0(0);
  // Three random objects and a full line of 29 come through although the block is set.
  EXPECT_EQ(made.size(), 3u + 29u);
  made.clear();
  // The same block stops the ordinary formations, and lifting it brings the four corners back.
  title::spawn_line_along_edge(kSpawnAttractor, 0, 0);
  title::spawn_at_four_corners(kSpawnAttractor);
  EXPECT_TRUE(made.empty());
  title::attractor_spawn_block.value = 0;
  title::spawn_at_four_corners(kSpawnAttractor);
  EXPECT_EQ(made.size(), 4u);
}

}  // namespace
}  // namespace spawn_test
