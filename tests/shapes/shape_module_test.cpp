// Point lists built from a linked data module: every shipped shape flattens cleanly, and relinking
// the module frees each list exactly once (run under ASan for leaks and double frees).
#include <gtest/gtest.h>

#include "tests/datamodule/data_test_support.h"
#include "tests/support/log_capture.h"
#include "foundation/datamodule/data_module_load.h"
#include "render/batch/shape_points.h"

namespace prismora::test::shapes {
namespace {

using namespace title;

// Builds point lists from the shipped data and follows them through linking, relinking and
// release. Each test compiles the data to an image, links it and refreshes the exports, after
// which the shapes are expected to carry their lists. One test swaps in counting versions of the
// build and free routines to balance what is made against what is released. SetUp has to prepare
// the loader and install the routines before any linking, and TearDown removes them again.
uint32_t SegmentCount(const Shape* shape) {
  // A null shape and a shape without a list both count as 0, so the checks for more than 0 below
  // also catch a reference that did not resolve.
  if (shape == nullptr || shape->point_list == nullptr) return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < shape->point_list->array_count; ++i) {
    n += shape->point_list->arrays[i].segment_count;
  }
  return n;
}

class ShapeModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(modloader_init(), 1);
    shape_point_routines_install();
  }
  // Runs after the test body's locals are gone, so the lists released when a LinkFixture is
  // destroyed still pass through the installed routines.
  void TearDown() override { set_shape_point_routines(nullptr, nullptr); }
};

TEST_F(ShapeModule, EveryShippedShapeFlattensWithoutSkippingAnything) {
  // Opened before linking so that messages from every later stage are captured.
  ScopedLogCapture log;
  const std::vector<std::uint8_t> image = datatest::CompileShipped();
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(image), nullptr);
  module_exports_refresh_in(link.exports);
  // Without this, an empty export table would let the loop below pass without checking a single
  // shape.
  ASSERT_GT(link.exports.shapes.size, 0u);
  for (uint32_t i = 0; i < link.exports.shapes.size; ++i) {
    const auto* ref = static_cast<const ShapeRef*>(link.exports.shapes.data[i].record);
    EXPECT_GT(SegmentCount(ref->shape.resolve_as<Shape>()), 0u) << ref->name;
  }
  const auto* set = link.exports.shape_set.resolve_as<ShapeSet>();
  ASSERT_NE(set, nullptr);
  for (uint32_t i = 0; i < kShapeSetMemberCount; ++i) {
    EXPECT_GT(SegmentCount(shape_set_members(*set)[i].resolve_as<Shape>()), 0u) << "member " << i;
  }
  // The streamed text is evaluated only if the expectation fails, so front() is not called on an
  // empty result.
  EXPECT_TRUE(log.Matching({"shape "}).empty()) << log.Matching({"shape "}).front();
}

// The real routines, counting the lists they make and free.
int g_built = 0;
// The counters are globals because the two counting routines are plain functions with no object to
// keep them in. The test that uses them sets both to zero first.
int g_freed = 0;
void CountingGet(Shape* shape) {
  // Noted before the call, so that only a call that turns a missing list into a real one counts as
  // a build. Asking again for a list that exists adds nothing.
  const bool unbuilt = shape != nullptr && shape->point_list == nullptr;
  shape_points_get(shape);
  if (unbuilt && shape->point_list != nullptr) ++g_built;
}
void CountingFree(ShapePointList* list) {
  // Calls with null are passed on but not counted, as there is no list behind them.
  if (list != nullptr) ++g_freed;
  point_list_free(list);
}

TEST_F(ShapeModule, RelinkingAHundredTimesFreesEveryListOnce) {
  const std::vector<std::uint8_t> image = datatest::CompileShipped();
  g_built = g_freed = 0;
  set_shape_point_routines(CountingGet, CountingFree);
  int built_per_link = 0;
  {
    // Lives in an inner scope so that its destruction releases the lists of the last round before
    // the final comparison.
    datatest::LinkFixture link;
    for (int round = 0; round < 100; ++round) {
      ASSERT_NE(link.Link(image), nullptr) << "round " << round;
      // Checked between the link and the refresh, when old lists should be gone and new ones not
      // yet made. If one link builds 30 lists, round 2 expects 60 freed here and 90 built after
      // the refresh.
      EXPECT_EQ(g_freed, round * built_per_link) << "the relink released the previous lists";
      module_exports_refresh_in(link.exports);
      // The number per link is taken from the first round instead of being written down, so the
      // test does not depend on how many shapes the data holds.
      if (round == 0) built_per_link = g_built;
      EXPECT_EQ(g_built, (round + 1) * built_per_link) << "round " << round;
      const auto* ref = link.Find("Chaser").resolve_as<ShapeRef>();
      ASSERT_NE(ref, nullptr);
      ASSERT_GT(SegmentCount(ref->shape.resolve_as<Shape>()), 0u) << "round " << round;
    }
    EXPECT_TRUE(link.reports.empty()) << link.reports.front();
  }
  // Destroying the pool released the last lists.
  EXPECT_GT(built_per_link, 20);
  EXPECT_EQ(g_freed, g_built);
}

TEST_F(ShapeModule, ReleasingAShapeClearsItsReference) {
  const std::vector<std::uint8_t> image = datatest::CompileShipped();
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(image), nullptr);
  module_exports_refresh_in(link.exports);
  auto* shape = link.Find("Chaser").resolve_as<ShapeRef>()->shape.resolve_as<Shape>();
  ASSERT_NE(shape, nullptr);
  ASSERT_NE(shape->point_list, nullptr);
  // Takes the destroy routine from the loader's own type table, so the test goes through the entry
  // registered for the type.
  const TypeEntry* type = type_table_find(modloader_state(), "Shape");
  ASSERT_NE(type, nullptr);
  type->destroy(shape, 1);
  // Reads the record after destroy, which therefore must release what the shape holds and leave
  // the record itself in place.
  EXPECT_EQ(shape->point_list, nullptr);
  // The module's own release of the record later finds nothing left to free.
}

}  // namespace
}  // namespace prismora::test::shapes
