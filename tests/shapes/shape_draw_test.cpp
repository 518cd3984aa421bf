// Drawing built outlines: which batches each drawer writes, the point mappings, the colour
// product and the guards.
#include <gtest/gtest.h>

#include "tests/render/render_test_support.h"
#include "tests/shapes/shape_fixture.h"
#include "render/batch/glow_lines.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/batch/shape_draw.h"
#include "foundation/mat4.h"
#include "render/batch/wide_lines.h"

namespace prismora::test::shapes {
namespace {

using title::LineVertex;
using title::QuadBatch;

// Draws a small two-segment outline through each drawer and reads the vertices back from the
// global quad batches. SetUp fixes the line width and overlay offsets, fills the shape fixture and
// builds its point list, so every test starts from the same geometry. The tests then look at how
// many vertices each batch received, or recover the centre line of a quad to see where a point
// landed. Batches accumulate, so a test that draws repeatedly empties them in between.
class ShapeDraw : public render::OpenBatchesTest {
 protected:
  void SetUp() override {
    OpenBatchesTest::SetUp();
    title::glow_half_width.value = 1.0f;
    title::overlay_offset_x.value = 0.0f;
    title::overlay_offset_y.value = 0.0f;
    // One outline: (0,0)-(2,3) and (2,3)-(4,0); a second outline that is empty.
    f_.Corners({{0, 0, 0}, {2, 3, 0}, {4, 0, 0}});
    // Replaces the fixture's tint, whose alpha is 0.5, with an opaque one, so the alpha of the
    // product is simply the alpha a test passes in.
    f_.colour = {nullptr, 1.0f, 0.5f, 0.25f, 1.0f};
    f_.Outline({f_.Edges({{0, 1}, {1, 2}})});
    f_.Outline({});
    // Comes last because the list is made from the corners and outlines set above.
    ASSERT_NE(f_.Build(), nullptr);
  }
  void TearDown() override {
    OpenBatchesTest::TearDown();
    // The offsets are globals that outlive the test, so they go back to zero for whatever runs
    // next.
    title::overlay_offset_x.value = 0.0f;
    title::overlay_offset_y.value = 0.0f;
  }
  static uint32_t TotalUsed() {
    // Sums over all the global batches, so vertices written to a batch the test did not expect
    // also show up.
    uint32_t n = 0;
    for (const QuadBatch* b : title::global_quad_batches) n += b->used;
    return n;
  }
  // The centre line of core quad q: its vertex 0 and 1 straddle p0, 2 and 3 straddle p1.
  static title::Vec4 P0(const LineVertex* v, int q) {
    // Quad q occupies vertices 4q to 4q + 3, so q = 1 reads vertices 4 and 5 here. Their sideways
    // offsets are opposite and cancel in the average, whatever the line width.
    return {(v[4 * q].x + v[4 * q + 1].x) / 2, (v[4 * q].y + v[4 * q + 1].y) / 2, v[4 * q].z, 0};
  }
  static title::Vec4 P1(const LineVertex* v, int q) {
    return {(v[4 * q + 2].x + v[4 * q + 3].x) / 2, (v[4 * q + 2].y + v[4 * q + 3].y) / 2,
            v[4 * q + 2].z, 0};
  }

  ShapeFixture f_;
};

TEST_F(ShapeDraw, EachDrawerWritesOnlyItsOwnPair) {
  const title::Mat4 identity = title::mat4_identity();
  const title::Vec4 white{1, 1, 1, 1};
  // Lambdas without captures convert to this plain function pointer. They bring drawers with
  // different argument orders to one signature; the overlay one ignores the matrix, as its drawer
  // takes none.
  struct Case {
    const char* what;
    void (*draw)(const title::Shape*, const title::Mat4&, const title::Vec4&);
    QuadBatch* core;
    QuadBatch* halo;
  };
  const Case cases[] = {
      {"edges", [](const title::Shape* s, const title::Mat4& m, const title::Vec4& c) {
         title::draw_shape_edges(m, s, c, 0);
       }, &title::object_glow_core_batch, &title::object_glow_halo_batch},
      {"edges b", [](const title::Shape* s, const title::Mat4& m, const title::Vec4& c) {
         title::draw_shape_edges_b(m, s, c, 0);
       }, &title::frontend_glow_core_batch, &title::frontend_glow_halo_batch},
      {"overlay", [](const title::Shape* s, const title::Mat4&, const title::Vec4& c) {
         title::draw_shape_overlay(0, 0, s, 1, 1, c, 0);
       }, &title::text_line_core_batch, &title::text_line_halo_batch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from empty batches, without which the counts of the previous drawer would
    // be added in.
    ReopenAllBatches();
    c.draw(&f_.shape, identity, white);
    // Two segments give 2 * 4 = 8 core vertices and 2 * 8 = 16 halo vertices. A total of 24 then
    // proves that no other batch was touched.
    EXPECT_EQ(c.core->used, 2u * 4u);
    EXPECT_EQ(c.halo->used, 2u * 8u);
    EXPECT_EQ(TotalUsed(), 2u * 12u);
  }
}

TEST_F(ShapeDraw, NothingIsDrawnWithoutAnOutlineToDraw) {
  const title::Mat4 identity = title::mat4_identity();
  const title::Vec4 white{1, 1, 1, 1};
  title::Shape unbuilt{};
  // The first index that no outline has, one beyond the empty outline at index 1.
  const uint32_t past = f_.shape.point_list->array_count;
  title::draw_shape_edges(identity, nullptr, white, 0);
  title::draw_shape_edges(identity, &unbuilt, white, 0);
  title::draw_shape_edges(identity, &f_.shape, white, past);
  title::draw_shape_edges(identity, &f_.shape, white, 1);  // empty outline
  title::draw_shape_edges_b(identity, &f_.shape, white, past);
  title::draw_shape_overlay(0, 0, &f_.shape, 1, 1, white, past);
  title::draw_shape_overlay_at({0, 0}, &f_.shape, 1, 1, white, 1);
  EXPECT_EQ(TotalUsed(), 0u);
}

TEST_F(ShapeDraw, PointsAreCarriedByTheMatrixAndColoursMultiplied) {
  title::Mat4 m = title::mat4_identity();
  // Elements 12 to 14 hold the translation in this matrix layout.
  m.m[12] = 100.0f;  // move by (100, 50, 7)
  m.m[13] = 50.0f;
  m.m[14] = 7.0f;
  title::draw_shape_edges(m, &f_.shape, {0.5f, 1.0f, 2.0f, 0.0f}, 0);
  const LineVertex* v = Vertices(title::object_glow_core_batch);
  // Quad 1 is the second segment, (2,3)-(4,0). Moved by (100, 50, 7), it runs from (102, 53, 7) to
  // (104, 50, 7).
  const title::Vec4 p0 = P0(v, 1), p1 = P1(v, 1);
  EXPECT_FLOAT_EQ(p0.x, 102.0f);
  EXPECT_FLOAT_EQ(p0.y, 53.0f);
  EXPECT_FLOAT_EQ(p0.z, 7.0f);
  EXPECT_FLOAT_EQ(p1.x, 104.0f);
  EXPECT_FLOAT_EQ(p1.y, 50.0f);
  // Tint (1, 0.5, 0.25, 1) times (0.5, 1, 2, 0): alpha 0 weights the glow colour to black.
  EXPECT_EQ(v[0].r, 0.0f);
  // Emptied and opened again so that vertex 0 belongs to the second draw, not to the black one
  // before it.
  title::quad_batch_reset(title::object_glow_core_batch);
  title::quad_batch_begin(title::object_glow_core_batch);
  title::draw_shape_edges(m, &f_.shape, {0.5f, 1.0f, 2.0f, 1.0f}, 0);
  v = Vertices(title::object_glow_core_batch);
  // The products are 1 * 0.5, 0.5 * 1 and 0.25 * 2, so all three channels meet at 0.5 although
  // their factors differ.
  EXPECT_FLOAT_EQ(v[0].r, 0.5f * title::kGlowColourScale);
  EXPECT_FLOAT_EQ(v[0].g, 0.5f * title::kGlowColourScale);
  EXPECT_FLOAT_EQ(v[0].b, 0.5f * title::kGlowColourScale);
}

TEST_F(ShapeDraw, OverlayTurnsYUpsideDownAroundTheOffset) {
  struct Case {
    float ox, oy, x, y, sx, sy;
    float px, py;  // where corner (2, 3) lands
  };
  // A corner lands at (ox + x + sx * 2, oy + y - sy * 3). The third row gives 5 + 10 + 2 = 17 and
  // 7 + 20 - 3 = 24; the last gives 2 * 2 = 4 and -(3 * 3) = -9.
  const Case cases[] = {
      {0, 0, 0, 0, 1, 1, 2, -3},
      {5, 7, 0, 0, 1, 1, 7, 4},     // (2 + ox, oy - 3)
      {5, 7, 10, 20, 1, 1, 17, 24}, // x adds, y adds (oy - (3 - y))
      {0, 0, 0, 0, 2, 3, 4, -9},    // scaled before the flip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.ox << "," << c.oy << " at " << c.x << ","
                                      << c.y << " scale " << c.sx << "," << c.sy);
    // Only the core batch is read below, so only that one is emptied to make quad 0 belong to the
    // current case.
    title::quad_batch_reset(title::text_line_core_batch);
    title::quad_batch_begin(title::text_line_core_batch);
    title::overlay_offset_x.value = c.ox;
    title::overlay_offset_y.value = c.oy;
    title::draw_shape_overlay_at({c.x, c.y}, &f_.shape, c.sx, c.sy, {1, 1, 1, 1}, 0);
    const LineVertex* v = Vertices(title::text_line_core_batch);
    // The first segment ends at corner (2, 3), the point the table describes.
    const title::Vec4 end = P1(v, 0);
    EXPECT_NEAR(end.x, c.px, 1e-4f);
    EXPECT_NEAR(end.y, c.py, 1e-4f);
    // Compared exactly because P1 takes z from a single vertex without averaging. The depth is a
    // fixed level, not something the caller passes.
    EXPECT_EQ(end.z, title::kLevelLow);
  }
}

}  // namespace
}  // namespace prismora::test::shapes
