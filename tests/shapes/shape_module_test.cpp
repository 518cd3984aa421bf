// Point lists built from a linked data module: every shipped shape flattens cleanly, and relinking
// the module frees each list exactly once (run under ASan for leaks and double frees).
#include <gtest/gtest.h>

#include "tests/datamodule/data_test_support.h"
#include "tests/shapes/log_lines.h"
#include "title/foundation/data_module_load.h"
#include "title/render/shape_points.h"

namespace prismora::test::shapes {
namespace {

using namespace title;

uint32_t SegmentCount(const Shape* shape) {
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
  void TearDown() override { set_shape_point_routines(nullptr, nullptr); }
};

TEST_F(ShapeModule, EveryShippedShapeFlattensWithoutSkippingAnything) {
  LogLines log;
  const std::vector<std::uint8_t> image = datatest::CompileShipped();
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(image), nullptr);
  module_exports_refresh_in(link.exports);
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
  EXPECT_TRUE(log.With("shape ").empty()) << log.With("shape ").front();
}

TEST_F(ShapeModule, RelinkingAHundredTimesFreesEveryListOnce) {
  const std::vector<std::uint8_t> image = datatest::CompileShipped();
  datatest::LinkFixture link;
  for (int round = 0; round < 100; ++round) {
    ASSERT_NE(link.Link(image), nullptr) << "round " << round;
    module_exports_refresh_in(link.exports);
    const ResourceHandle chaser = link.Find("Chaser");
    const auto* ref = chaser.resolve_as<ShapeRef>();
    ASSERT_NE(ref, nullptr);
    ASSERT_GT(SegmentCount(ref->shape.resolve_as<Shape>()), 0u) << "round " << round;
  }
  EXPECT_TRUE(link.reports.empty()) << link.reports.front();
  // The pool's destruction releases the last lists.
}

TEST_F(ShapeModule, ReleasingAShapeClearsItsReference) {
  const std::vector<std::uint8_t> image = datatest::CompileShipped();
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(image), nullptr);
  module_exports_refresh_in(link.exports);
  auto* shape = link.Find("Chaser").resolve_as<ShapeRef>()->shape.resolve_as<Shape>();
  ASSERT_NE(shape, nullptr);
  ASSERT_NE(shape->point_list, nullptr);
  const TypeEntry* type = type_table_find(modloader_state(), "Shape");
  ASSERT_NE(type, nullptr);
  type->destroy(shape, 1);
  EXPECT_EQ(shape->point_list, nullptr);
  // The module's own release of the record later finds nothing left to free.
}

}  // namespace
}  // namespace prismora::test::shapes
