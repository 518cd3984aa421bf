// The point-list builder on hand-built records: arcs, edge lists, nesting, transform order, what
// it skips and reports, counts, storage failures and the cache.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/shapes/shape_fixture.h"
#include "tests/support/log_capture.h"
#include "render/device/render_constants.h"

namespace prismora::test::shapes {
namespace {

using title::EdgePair;
using title::ShapeSegment;

// Absolute slack for coordinates: expected values are worked out in double, or by hand, and then
// met by float results of sines, cosines and rotations.
constexpr float kTol = 1e-4f;

// Compares x, y and z within kTol but w exactly, since w is expected to be the level constant
// itself and not a computed number.
void ExpectPoint(const title::Vec4& p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, kTol);
  EXPECT_NEAR(p.y, y, kTol);
  EXPECT_NEAR(p.z, z, kTol);
  EXPECT_EQ(p.w, title::kLevelHigh);
}

TEST(ShapePoints, ArcYieldsTheStepsFromItsFirstStep) {
  struct Case {
    int32_t steps, first_step;
    size_t segments;
  };
  // The count is steps minus first_step, never below zero: 8 - 6 gives 2, 8 - 9 gives none, and 3
  // - (-1) gives 4, one segment more than a full turn.
  const Case cases[] = {{8, 0, 8}, {8, 6, 2}, {8, 8, 0}, {8, 9, 0}, {0, 0, 0}, {3, -1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "steps " << c.steps << " first_step " << c.first_step);
    ShapeFixture f;
    title::ArcElement& arc = f.Arc(c.steps, c.first_step);
    f.Outline({&arc.base});
    ASSERT_NE(f.Build(), nullptr);
    const auto segs = f.Segments();
    ASSERT_EQ(segs.size(), c.segments);
    // Segment k covers steps first_step + k to first_step + k + 1 of a full turn, from 30 degrees.
    const double start = 30.0 * std::numbers::pi / 180.0;
    // Cases without segments skip this body, so the division by steps is not reached with steps 0.
    // The int casts keep the step signed, which first_step -1 needs. With 8 steps from step 6,
    // segment 0 runs from 30 + 270 = 300 degrees to 345.
    for (size_t k = 0; k < segs.size(); ++k) {
      const double a0 = start + 2 * std::numbers::pi * double(c.first_step + int(k)) / c.steps;
      const double a1 = start + 2 * std::numbers::pi * double(c.first_step + int(k) + 1) / c.steps;
      ExpectPoint(segs[k].p0, float(5 + 2 * std::cos(a0)), float(-3 + 2 * std::sin(a0)), 1);
      ExpectPoint(segs[k].p1, float(5 + 2 * std::cos(a1)), float(-3 + 2 * std::sin(a1)), 1);
    }
  }
}

TEST(ShapePoints, FullArcIsAClosedRingEndingAtItsStartAngle) {
  ShapeFixture f;
  title::ArcElement& arc = f.Arc(8, 0);
  f.Outline({&arc.base});
  f.Build();
  const auto segs = f.Segments();
  ASSERT_EQ(segs.size(), 8u);
  // The last end lies a full turn past the first start, so its sine and cosine may differ in the
  // last bits; hence a tolerance and not equality.
  EXPECT_NEAR(segs.back().p1.x, segs.front().p0.x, kTol);
  EXPECT_NEAR(segs.back().p1.y, segs.front().p0.y, kTol);
}

TEST(ShapePoints, EdgePairsOutsideTheCornersAreSkippedAndTheShapeIsNamedOnce) {
  ScopedLogCapture log;
  ShapeFixture f;
  f.Corners({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  // Three corners allow indices 0 to 2, so {-1, 1}, {2, 3} and {3, 0} are dropped. The remaining
  // {0, 1}, {1, 2} and {2, 0} become segments 0, 1 and 2 with no gap where a bad pair stood.
  f.Outline({f.Edges({{0, 1}, {-1, 1}, {1, 2}, {2, 3}, {3, 0}, {2, 0}})});
  f.Build();
  const auto segs = f.Segments();
  ASSERT_EQ(segs.size(), 3u);
  ExpectPoint(segs[0].p1, 1, 0, 0);
  ExpectPoint(segs[1].p0, 1, 0, 0);
  ExpectPoint(segs[2].p0, 1, 1, 0);
  ExpectPoint(segs[2].p1, 0, 0, 0);
  // The element colour (1, 0.5, 0.25) at alpha 0.5 becomes the tint, with alpha 1.
  const title::Vec4 tint = segs[0].tint;
  // Each colour channel is multiplied by alpha: 1 x 0.5, 0.5 x 0.5 and 0.25 x 0.5.
  EXPECT_FLOAT_EQ(tint.x, 0.5f);
  EXPECT_FLOAT_EQ(tint.y, 0.25f);
  EXPECT_FLOAT_EQ(tint.z, 0.125f);
  EXPECT_EQ(tint.w, title::kLevelHigh);
  const auto lines = log.Matching({"shape at"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("3 edge pairs with a corner out of range"), std::string::npos) << lines[0];
}

TEST(ShapePoints, GroupListingItselfIsFollowedToDepthEight) {
  ScopedLogCapture log;
  ShapeFixture f;
  f.Corners({{0, 0, 0}, {1, 0, 0}});
  title::ShapeElement* edge = f.Edges({{0, 1}});
  // The group is made empty first because its member list has to hold the group's own address.
  title::GroupElement& group = f.Group({});
  group.members = f.Array<title::ShapeElement*>({&group.base, edge});
  f.Outline({&group.base});
  f.Build();
  // The outline holds the group at depth 0, so the edge is met at depth 1, then once more in each
  // nested copy of the group. The copy at depth 8 is still opened, and its two members at depth 9
  // are the ones refused.
  EXPECT_EQ(f.Segments().size(), 8u) << "the edge is emitted at depths 1 to 8";
  const auto lines = log.Matching({"nested deeper than 8"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("2 elements nested"), std::string::npos) << "both members at depth 9";
}

TEST(ShapePoints, GroupFanningOutIntoItselfStopsAtTheElementLimit) {
  ScopedLogCapture log;
  ShapeFixture f;
  f.Corners({{0, 0, 0}, {1, 0, 0}});
  title::ShapeElement* edge = f.Edges({{0, 1}});
  title::GroupElement& group = f.Group({});
  // Ten self references would be 10^8 visits at depth 8.
  std::vector<title::ShapeElement*> members(10, &group.base);
  // The edge stands after the ten self references, so a segment can only come from a group whose
  // nested copies did not use up the whole visit limit.
  members.push_back(edge);
  group.members = f.Array(members);
  f.Outline({&group.base});
  f.Build();
  // The edge list holds a single pair, so one visit adds at most one segment and the visit limit
  // bounds the segment count too. The exact number is left open; what matters is that the build
  // ends with some segments kept.
  EXPECT_LE(f.Segments().size(), size_t{title::kShapeMaxElementVisits});
  EXPECT_GT(f.Segments().size(), 0u);
  EXPECT_EQ(log.Matching({"element limit"}).size(), 1u);
}

TEST(ShapePoints, TransformsApplyInListOrderWithScalesFirst) {
  // The corner (1, 0, 0) under an instance (and the shape's own transforms).
  struct Case {
    const char* what;
    // Ids index the array t built in the loop below, so the order of t, the id list and the cases
    // must change together.
    std::vector<int> instance;  // transform ids, below
    std::vector<int> shape;
    float x, y, z;
  };
  // 0: move 10 along x; 1: turn 90 degrees about z; 2: scale by 2; 3: move 0, 5; 4: unknown kind;
  // 5: turn 90 degrees about the z axis given as (0, 0, 3); 6: turn 90 degrees about x.
  const Case cases[] = {
      {"no transforms", {}, {}, 1, 0, 0},
      {"move, then turn about the parent's origin", {0, 1}, {}, 0, 11, 0},
      {"turn, then move", {1, 0}, {}, 10, 1, 0},
      {"a scale after a move still scales first", {0, 2}, {}, 12, 0, 0},
      {"a scale before a move", {2, 0}, {}, 12, 0, 0},
      {"instance first, then the shape's own", {0}, {1}, 0, 11, 0},
      {"shape's own move after the instance's turn", {1}, {3}, 0, 6, 0},
      {"unknown kinds change nothing", {4, 0}, {}, 11, 0, 0},
      {"axis turn with an unnormalised axis", {5}, {}, 0, 1, 0},
      {"three-angle turn about x leaves x", {6}, {}, 1, 0, 0},
  };
  // Two traces for (1, 0, 0): ids {0, 1} move it to (11, 0, 0) and the turn brings it to (0, 11,
  // 0); ids {0, 2} scale it to (2, 0, 0) before the move, giving 12, where plain list order would
  // give 22.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShapeFixture f;
    // Made anew for each case because the transforms come from that case's fixture.
    title::ShapeTransform* t[] = {f.Translate(10, 0, 0), f.Rotate(0, 0, 90), f.Scale(2, 2, 2),
                                  f.Translate(0, 5, 0), f.UnknownTransform(),
                                  f.AxisRotate(0, 0, 3, 90), f.Rotate(90, 0, 0)};
    std::vector<title::ShapeTransform*> inst, own;
    for (int i : c.instance) inst.push_back(t[i]);
    for (int i : c.shape) own.push_back(t[i]);
    f.Corners({{0, 0, 0}, {1, 0, 0}});
    f.Outline({f.Instance(f.Edges({{0, 1}}), inst)});
    f.ShapeTransforms(own);
    f.Build();
    const auto segs = f.Segments();
    ASSERT_EQ(segs.size(), 1u);
    // Only the far end is checked: the near end starts at the origin, where scales and turns leave
    // no trace.
    ExpectPoint(segs[0].p1, c.x, c.y, c.z);
  }
}

TEST(ShapePoints, WhatCannotBeDrawnIsSkippedWithOneLineAndTheRestKept) {
  ScopedLogCapture log;
  ShapeFixture f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  f.Corners({{0, 0, 0}, {1, 0, 0}, {nan, 0, 0}});
  // The pair {0, 1} is the one segment expected to survive the whole test.
  title::ShapeElement* good = f.Edges({{0, 1}, {1, 2}});  // the second reaches the NaN corner
  title::ShapeElement* no_colour = f.Edges({{0, 1}});
  // Edges returns the general element pointer, so the cast relies on that element sitting at the
  // start of the edge-list record.
  reinterpret_cast<title::EdgeListElement*>(no_colour)->colour_record = nullptr;
  title::ArcElement& huge_arc = f.Arc(1 << 30, 0);
  // The four null pointers are the bare nullptr element, the missing colour record, the instance
  // without a child and the null entry in the last transform list. The two unknown kinds are one
  // element and one transform. A bad transform does not cost the instance its child, so the good
  // edge is still drawn.
  f.Outline({f.Unknown(), nullptr, no_colour, f.Instance(nullptr, {}), &huge_arc.base,
             f.Instance(good, {nullptr, f.UnknownTransform()})});
  f.Build();
  EXPECT_EQ(f.Segments().size(), 1u);
  const auto lines = log.Matching({"shape at"});
  ASSERT_EQ(lines.size(), 1u);
  for (const char* part : {"2 of unknown kind", "4 null pointers", "1 segments with non-finite",
                           "1 arcs of too many steps"}) {
    EXPECT_NE(lines[0].find(part), std::string::npos) << part << " in " << lines[0];
  }
}

TEST(ShapePoints, CountsThatReadNegativeOrHaveNoStorageCountAsZero) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*spoil)(title::Shape&);
    uint32_t arrays;
    size_t segments;
  };
  // Counts are stored unsigned but read as signed, so 0x80000000 is the most negative one. A bad
  // outline count leaves no arrays; bad corners or elements leave the outline an empty array; bad
  // transforms only mean that none apply, so the segment stays.
  const Case cases[] = {
      {"negative outline count", [](title::Shape& s) { s.outlines.count = uint32_t(-1); }, 0, 0},
      {"outline count without storage",
       [](title::Shape& s) { s.outlines.data = nullptr; }, 0, 0},
      {"negative corner count", [](title::Shape& s) { s.corners.count = uint32_t(-3); }, 1, 0},
      {"negative element count",
       [](title::Shape& s) { s.outlines.data[0].elements.count = 0x80000000u; }, 1, 0},
      {"negative transform count",
       [](title::Shape& s) { s.transforms = {nullptr, uint32_t(-2)}; }, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedLogCapture log;
    ShapeFixture f;
    f.Corners({{0, 0, 0}, {1, 0, 0}});
    f.Outline({f.Edges({{0, 1}})});
    // The damage must come after the fixture has filled the shape and before the first Build,
    // whose result is cached.
    c.spoil(f.shape);
    const title::ShapePointList* list = f.Build();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->array_count, c.arrays);
    EXPECT_EQ(f.Segments().size(), c.segments);
    EXPECT_EQ(log.Matching({"negative or storage-less counts"}).size(), 1u);
  }
}

TEST(ShapePoints, ABuiltOrNullShapeIsLeftAlone) {
  // A null shape must simply return; reaching the next line is the check.
  title::shape_points_get(nullptr);
  ShapeFixture f;
  f.Corners({{0, 0, 0}, {1, 0, 0}});
  f.Outline({f.Edges({{0, 1}})});
  const title::ShapePointList* first = f.Build();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->cap_factor, 0.75f);
  // New corners after the first build must not show: the same list comes back and the end stays at
  // x = 1, not 7. A shape that changes after its build therefore keeps its old points.
  f.Corners({{0, 0, 0}, {7, 0, 0}});
  EXPECT_EQ(f.Build(), first);
  EXPECT_FLOAT_EQ(f.Segments()[0].p1.x, 1.0f) << "not rebuilt";
}

TEST(ShapePoints, NoOutlinesGivesAListWithoutArrays) {
  ShapeFixture f;
  const title::ShapePointList* list = f.Build();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->array_count, 0u);
  EXPECT_EQ(list->arrays, nullptr);
}

TEST(ShapePoints, OutlinesGetTheirOwnArrays) {
  ShapeFixture f;
  f.Corners({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  f.Outline({f.Edges({{0, 1}, {1, 2}})});
  // An outline without elements still takes its slot, so array i belongs to outline i and the
  // third outline is found at index 2.
  f.Outline({});
  f.Outline({f.Edges({{2, 0}})});
  const title::ShapePointList* list = f.Build();
  ASSERT_EQ(list->array_count, 3u);
  EXPECT_EQ(f.Segments(0).size(), 2u);
  EXPECT_EQ(f.Segments(1).size(), 0u);
  ASSERT_EQ(f.Segments(2).size(), 1u);
  ExpectPoint(f.Segments(2)[0].p0, 0, 1, 0);
}

TEST(ShapePoints, StorageGrowsByHalfInMultiplesOfFour) {
  ShapeFixture f;
  // A hundred segments overflow a capacity of 72 and force the step to 108, so the growth passes
  // the sizes where half as much again is no multiple of four (6, 18 and 30) and is rounded up.
  title::ArcElement& arc = f.Arc(100, 0);
  f.Outline({&arc.base});
  f.Build();
  const title::SegmentArray& a = f.shape.point_list->arrays[0];
  EXPECT_EQ(a.segment_count, 100u);
  // 4, 8, 12, 18 -> 20, 30 -> 32, 48, 72, 108.
  EXPECT_EQ(a.segment_capacity, 108u);
}

// Fails every allocation from the n-th on (0-based), counting them.
int g_allocations = 0;
int g_fail_from = 0;
void* FailingAlloc(std::size_t bytes) {
  // The count rises on refused calls as well, so once one call fails all later ones do too. With
  // g_fail_from at 3, calls 0, 1 and 2 succeed.
  return g_allocations++ >= g_fail_from ? nullptr : std::malloc(bytes);
}

class FailingStorage : public ::testing::Test {
 protected:
  // Counting starts here, so tests call this right before Build; the numbers then refer to the
  // builder's own allocations.
  void Arm(int fail_from) {
    g_allocations = 0;
    g_fail_from = fail_from;
    title::shape_points_set_allocator(FailingAlloc);
  }
  // The allocator is global to the builder, and this runs even when an ASSERT leaves the test
  // early, so no later test inherits the failing one.
  void TearDown() override { title::shape_points_set_allocator(nullptr); }
};

TEST_F(FailingStorage, FailedListLeavesTheShapeUnbuiltForTheNextTry) {
  ScopedLogCapture log;
  ShapeFixture f;
  f.Corners({{0, 0, 0}, {1, 0, 0}});
  f.Outline({f.Edges({{0, 1}})});
  Arm(0);
  EXPECT_EQ(f.Build(), nullptr);
  EXPECT_EQ(log.Matching({"no memory for its point list"}).size(), 1u);
  title::shape_points_set_allocator(nullptr);
  // The failure was not cached: the same shape builds in full once allocation works again.
  ASSERT_NE(f.Build(), nullptr);
  EXPECT_EQ(f.Segments().size(), 1u);
}

TEST_F(FailingStorage, FailedOutlineArraysLeaveAnEmptyList) {
  ScopedLogCapture log;
  ShapeFixture f;
  f.Corners({{0, 0, 0}, {1, 0, 0}});
  f.Outline({f.Edges({{0, 1}})});
  // Allocation 0, the list, succeeds and allocation 1, the outline arrays, fails. The result is a
  // list with a count of zero, not null as when the list itself fails.
  Arm(1);
  const title::ShapePointList* list = f.Build();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->array_count, 0u);
  EXPECT_EQ(log.Matching({"skipped 1 outlines without storage"}).size(), 1u);
}

TEST_F(FailingStorage, FailedGrowthDropsOnlyTheSegmentsThatNeedIt) {
  ScopedLogCapture log;
  ShapeFixture f;
  title::ArcElement& arc = f.Arc(10, 0);
  f.Outline({&arc.base});
  Arm(3);  // list, arrays, the first 4 segments; growth to 8 fails
  f.Build();
  // The arc's first 4 of 10 segments stay valid after the failed growth, and the other 6 are
  // counted into one line instead of being logged one by one.
  EXPECT_EQ(f.Segments().size(), 4u);
  const auto lines = log.Matching({"6 segments without storage"});
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace prismora::test::shapes
