// The glow-line queue and the screen-rectangle queue: capacities, edge order, what the draws
// write and the sampler state they leave.
#include <cmath>
#include <limits>
#include <vector>

#include "tests/render/render_test_support.h"
#include "render/batch/glow_line_queue.h"
#include "render/batch/glow_lines.h"
#include "render/batch/screen_rect_queue.h"

namespace prismora::test::render {
namespace {

using title::glow_line_queue;
using title::GlowLineQueueEntry;
using title::Point2;
using title::screen_rect_queue;
using title::Vec4;

// Entry i of a filled queue starts at (i, 0).
void FillGlowQueue(int n) {
  title::glow_line_queue_clear();
  for (int i = 0; i < n; ++i) {
    title::glow_line_queue_push({float(i), 0}, {float(i), 1}, {1, 1, 1, 1});
  }
}

// Each case fills the queue to a known count, makes one add and compares the new count with the
// 1024-entry limit. A rectangle is appended as four separate segments, so it can be cut short:
// 1021 entries leave three slots, which take edges 0 to 2 and drop edge 3.
TEST(GlowLineQueue, AddsPastTheCapacityAreDroppedWholeAndInOrder) {
  struct Case {
    const char* what;
    int prefill;
    bool rectangle;  // add a rectangle outline (else one more single segment)
    int count;       // count afterwards
    int kept_edges;  // rectangle edges that made it in
  };
  const Case cases[] = {
      {"1025th push is ignored", 1024, false, 1024, 0},
      {"1024th push fits", 1023, false, 1024, 0},
      {"rectangle on an empty queue", 0, true, 4, 4},
      {"rectangle at 1021 keeps 3 edges", 1021, true, 1024, 3},
      {"rectangle at 1022 keeps 2 edges", 1022, true, 1024, 2},
      {"rectangle on a full queue", 1024, true, 1024, 0},
  };
  // Opposite corners. The outline runs from a along x to (30, 20), on to b, back to (10, 50) and
  // home to a, so the edges join end to start.
  const Point2 a{10, 20}, b{30, 50};
  // The four edges, in the order they are appended.
  const GlowLineQueueEntry edges[4] = {{10, 20, 30, 20, 0.1f, 0.2f, 0.3f, 0.4f},
                                       {30, 20, 30, 50, 0.1f, 0.2f, 0.3f, 0.4f},
                                       {30, 50, 10, 50, 0.1f, 0.2f, 0.3f, 0.4f},
                                       {10, 50, 10, 20, 0.1f, 0.2f, 0.3f, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillGlowQueue(c.prefill);
    if (c.rectangle) {
      title::glow_rect_queue_add(a, b, {0.1f, 0.2f, 0.3f, 0.4f});
    } else {
      title::glow_line_queue_push({-5, -6}, {-7, -8}, {0.5f, 0.5f, 0.5f, 0.5f});
    }
    ASSERT_EQ(glow_line_queue.count, c.count);
    // The prefilled entries are untouched.
    if (c.prefill > 0) {
      // A push past the end that overwrote the last slot would show here: with 1024 prefilled,
      // entry 1023 must still start at x 1023, not at the -5 of the extra segment.
      EXPECT_EQ(glow_line_queue.entries[c.prefill - 1].x0, float(c.prefill - 1));
    }
    for (int k = 0; k < c.kept_edges; ++k) {
      const GlowLineQueueEntry& e = glow_line_queue.entries[c.prefill + k];
      const GlowLineQueueEntry& x = edges[k];
      EXPECT_EQ(e.x0, x.x0) << "edge " << k;
      EXPECT_EQ(e.y0, x.y0) << "edge " << k;
      EXPECT_EQ(e.x1, x.x1) << "edge " << k;
      EXPECT_EQ(e.y1, x.y1) << "edge " << k;
      // The queue holds the colour as it was passed, without the scale or alpha weighting that the
      // draw puts into the vertices.
      EXPECT_EQ(e.b, x.b);
      EXPECT_EQ(e.a, x.a);
    }
  }
  title::glow_line_queue_clear();
  EXPECT_EQ(glow_line_queue.count, 0);
}

class GlowQueueDraw : public OpenBatchesTest {
 protected:
  void SetUp() override {
    OpenBatchesTest::SetUp();
    title::glow_half_width.value = 2.0f;
  }
  void TearDown() override {
    OpenBatchesTest::TearDown();
    // Drawing leaves the entries in place, so they have to be removed here or the next user of the
    // global queue would see them.
    title::glow_line_queue_clear();
  }
};

TEST_F(GlowQueueDraw, DrawsEverySegmentIntoTheObjectPairAndKeepsTheQueue) {
  title::glow_line_queue_clear();
  title::glow_line_queue_draw();
  EXPECT_EQ(title::object_glow_core_batch.used, 0u) << "an empty queue writes nothing";
  EXPECT_EQ(title::object_glow_halo_batch.used, 0u);

  title::glow_line_queue_push({0, 0}, {10, 0}, {1, 0.5f, 0, 1});
  title::glow_rect_queue_add({0, 0}, {4, 4}, {0, 1, 0, 0.5f});
  title::glow_line_queue_draw();
  EXPECT_EQ(glow_line_queue.count, 5);
  // A segment writes 4 core vertices and 8 halo vertices, the halo being one quad for the cap at
  // either end; five segments make 20 and 40.
  ASSERT_EQ(title::object_glow_core_batch.used, 5u * 4u);
  EXPECT_EQ(title::object_glow_halo_batch.used, 5u * 8u);
  const title::LineVertex* core = Vertices(title::object_glow_core_batch);
  // Segment 0 runs along x at z 0, half width 2; its colour is weighted by its alpha.
  EXPECT_FLOAT_EQ(core[0].x, 0.0f);
  // Vertices 0 and 1 of a segment's quad lie at its start and 2 and 3 at its end, so vertex 2 is
  // the first one at x 10.
  EXPECT_FLOAT_EQ(core[2].x, 10.0f);
  EXPECT_FLOAT_EQ(std::fabs(core[0].y), 2.0f);
  EXPECT_EQ(core[0].z, title::kLevelLow);
  EXPECT_FLOAT_EQ(core[0].g, 0.5f * title::kGlowColourScale);
  // Segment 2 is the rectangle's second edge, (4, 0) to (4, 4), at half green.
  EXPECT_FLOAT_EQ(core[8].y, 0.0f);
  // Segment 2 owns vertices 8 to 11. The edge runs along y, so the width is added in x and the y
  // values stay at the edge's own ends.
  EXPECT_FLOAT_EQ(core[10].y, 4.0f);
  EXPECT_FLOAT_EQ(core[8].g, 0.5f * title::kGlowColourScale);
  // Only the object pair is written.
  EXPECT_EQ(title::frontend_glow_core_batch.used, 0u);
  EXPECT_EQ(title::text_line_core_batch.used, 0u);
}

// ---- Screen rectangles ----

class ScreenRects : public RecordedRendererTest {
 protected:
  void SetUp() override {
    RecordedRendererTest::SetUp();
    title::screen_rect_queue_clear();
    program_ = std::make_unique<BoundProgram>(device(), kSpriteDecl);
    for (auto*& t : textures_) {
      t = D3DDevice_CreateTexture(device(), 4, 4, 1, 1, 0, D3DFMT_A8R8G8B8, 0, 0);
      ASSERT_NE(t, nullptr);
    }
  }
  void TearDown() override {
    // The queued rectangles were given these textures, so the queue is emptied before they are
    // released. The program goes before the base teardown because it was built on that fixture's
    // device.
    title::screen_rect_queue_clear();
    for (auto* t : textures_) D3DResource_Release(t);
    program_.reset();
    RecordedRendererTest::TearDown();
  }
  // Each routine draws one kind of rectangle, so a mixed queue needs both: kind 0 comes from the
  // first and kind 1 from the second.
  void DrawBoth() {
    title::screen_rects_draw_a();
    title::screen_rects_draw_b();
  }
  static uint32_t TextureId(D3DTexture* t) { return t->id; }

  std::unique_ptr<BoundProgram> program_;
  D3DTexture* textures_[3] = {};
};

TEST_F(ScreenRects, SixtyFifthRectangleIsDroppedAndColoursAreStoredScaled) {
  for (int i = 0; i < 65; ++i) {
    title::screen_rect_queue_add_b(float(i), 0, 8, 8, {1, 0.5f, 0, 0.5f}, textures_[0]);
  }
  ASSERT_EQ(screen_rect_queue.count, 64);
  EXPECT_EQ(screen_rect_queue.rects[63].x, 63.0f);
  const title::ScreenRect& r = screen_rect_queue.rects[0];
  EXPECT_EQ(r.kind, 1);
  // Scaling happens on the add, before anything is drawn, and alpha is not yet multiplied in: red
  // 1 at alpha 0.5 is stored as the full kColourScale.
  EXPECT_FLOAT_EQ(r.r, title::kColourScale);
  EXPECT_FLOAT_EQ(r.g, 0.5f * title::kColourScale);
  EXPECT_EQ(r.a, 0.5f) << "alpha is kept unscaled";
  DrawBoth();
  EXPECT_EQ(recording().draws.size(), 64u);
}

TEST_F(ScreenRects, GridKindDrawsFirstInQueueOrderThenTheSingleQuads) {
  // Kinds 0, 1, 0, told apart by their x.
  title::screen_rect_queue_add(100, 0, 8, 8, {1, 1, 1, 1}, textures_[0]);
  title::screen_rect_queue_add_b(200, 0, 8, 8, {1, 1, 1, 1}, textures_[1]);
  title::screen_rect_queue_add(300, 0, 8, 8, {1, 1, 1, 1}, textures_[2]);
  DrawBoth();
  ASSERT_EQ(recording().draws.size(), 3u);
  const float expected_x[3] = {100, 300, 200};
  D3DTexture* expected_texture[3] = {textures_[0], textures_[2], textures_[1]};
  for (int i = 0; i < 3; ++i) {
    const auto& d = recording().draws[i];
    EXPECT_TRUE(d.is_inline);
    EXPECT_EQ(d.primitive_type, D3DPT_QUADLIST);
    EXPECT_EQ(d.Float(0, 0), expected_x[i]) << "draw " << i;
    EXPECT_EQ(d.texture_ids[0], TextureId(expected_texture[i])) << "draw " << i;
  }
  EXPECT_EQ(screen_rect_queue.count, 3) << "drawing leaves the queue";
}

TEST_F(ScreenRects, GridRectangleIsOneBlockOfCellsRowByRow) {
  // 64 x 32 units: 1 - trunc(64 x kRectCellsPerUnit) = 3 columns, 2 rows.
  ASSERT_EQ(1 - int(64 * title::kRectCellsPerUnit), 3);
  ASSERT_EQ(1 - int(32 * title::kRectCellsPerUnit), 2);
  title::screen_rect_queue_add(10, 20, 64, 32, {1, 0.5f, 0, 0.5f}, textures_[0]);
  title::screen_rects_draw_a();
  ASSERT_EQ(recording().draws.size(), 1u);
  const auto& d = recording().draws[0];
  ASSERT_EQ(d.vertex_count, 24u);
  // Seven floats to a vertex: position at bytes 0 and 4, texture coordinates at 8 and 12, colour
  // at 16, 20 and 24.
  ASSERT_EQ(d.stride, 28u);
  auto x = [&](uint32_t v) { return d.Float(v, 0); };
  auto y = [&](uint32_t v) { return d.Float(v, 4); };
  auto u = [&](uint32_t v) { return d.Float(v, 8); };
  auto tv = [&](uint32_t v) { return d.Float(v, 12); };
  // Outer corners: first vertex of the first cell, third vertex of the last.
  EXPECT_EQ(x(0), 10.0f);
  EXPECT_EQ(y(0), 20.0f);
  EXPECT_EQ(u(0), 0.0f);
  EXPECT_EQ(tv(0), 0.0f);
  // Vertex 22 is 5 x 4 + 2, the third corner of cell 5, and lands on the far corner (10 + 64, 20 +
  // 32).
  EXPECT_FLOAT_EQ(x(22), 74.0f);
  EXPECT_FLOAT_EQ(y(22), 52.0f);
  EXPECT_EQ(u(22), 1.0f);
  EXPECT_EQ(tv(22), 1.0f);
  // Cells go left to right within a row, then down: cell 1 starts a third across, cell 3 starts
  // the second row at the left edge.
  EXPECT_FLOAT_EQ(u(4), 1.0f / 3.0f);
  EXPECT_EQ(tv(4), 0.0f);
  EXPECT_EQ(u(12), 0.0f);
  EXPECT_FLOAT_EQ(tv(12), 0.5f);
  EXPECT_FLOAT_EQ(y(12), 36.0f);
  // Alpha is multiplied into the colour: (1, 0.5, 0) at 0.5.
  for (uint32_t v : {0u, 13u, 23u}) {
    EXPECT_FLOAT_EQ(d.Float(v, 16), 0.5f * title::kColourScale);
    EXPECT_FLOAT_EQ(d.Float(v, 20), 0.25f * title::kColourScale);
    EXPECT_EQ(d.Float(v, 24), 0.0f);
  }
}

TEST_F(ScreenRects, GridCellCountsOutsideOneToTheCapAreSkippedOrCapped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float width, height;
    uint32_t vertices;  // 0: no block at all
  };
  // Truncation goes toward zero, so sizes of less than one cell still give one: 1 - 0. A width of
  // -32 gives 1 - 1 = 0 columns and a height of -200 gives 1 - 6 = -5 rows, both of which must
  // produce no block. At the top, counts stop at 64 a side, so 64 x 64 x 4 = 16384 vertices is the
  // largest block.
  const Case cases[] = {
      {"zero size is one cell", 0, 0, 4},
      {"just under one more column", 31.9f, 0, 4},
      {"negative width gives no column", -32, 8, 0},
      {"negative height gives a negative row count", 8, -200, 0},
      {"NaN width", nan, 8, 0},
      {"NaN height", 8, nan, 0},
      {"infinite width", inf, 8, 0},
      {"wide rectangle capped at 64 columns", 1.0e6f, 0, 64 * 4},
      {"huge rectangle capped at 64 x 64", 1.0e9f, 1.0e9f, 64 * 64 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recording().draws.clear();
    title::screen_rect_queue_clear();
    title::screen_rect_queue_add(0, 0, c.width, c.height, {1, 1, 1, 1}, textures_[0]);
    // This ordinary rectangle follows the odd one to show that a skipped block does not end the
    // pass.
    title::screen_rect_queue_add(5, 5, 8, 8, {1, 1, 1, 1}, textures_[1]);
    title::screen_rects_draw_a();
    const size_t draws = c.vertices == 0 ? 1 : 2;
    ASSERT_EQ(recording().draws.size(), draws) << "the next rectangle still draws";
    if (c.vertices != 0) {
      EXPECT_EQ(recording().draws[0].vertex_count, c.vertices);
    }
    EXPECT_EQ(recording().draws.back().Float(0, 0), 5.0f);
  }
}

TEST_F(ScreenRects, SamplerIsClampedToTheBorderWhileDrawingAndLeftWrappingAndUnbound) {
  title::screen_rect_queue_add(0, 0, 8, 8, {1, 1, 1, 1}, textures_[0]);
  title::screen_rect_queue_add_b(0, 0, 8, 8, {1, 1, 1, 1}, textures_[1]);
  // The rectangle's own mapping: a single quad's corners run 0..1.
  for (void (*draw)() : {title::screen_rects_draw_a, title::screen_rects_draw_b}) {
    // The call log is emptied for each routine, so the second cannot pass on calls recorded by the
    // first.
    recording().lines.clear();
    draw();
    bool border_u = false, border_v = false;
    for (const auto& line : recording().lines) {
      border_u |= line == "D3DDevice_SetSamplerState_AddressU 0 6";
      border_v |= line == "D3DDevice_SetSamplerState_AddressV 0 6";
    }
    EXPECT_TRUE(border_u && border_v) << ::testing::PrintToString(recording().lines);
    const auto& s0 = device()->state->samplers[0];
    EXPECT_EQ(s0.texture, nullptr);
    EXPECT_EQ(s0.address_u, D3DTADDRESS_WRAP);
    EXPECT_EQ(s0.address_v, D3DTADDRESS_WRAP);
    EXPECT_EQ(s0.mag_filter, D3DTEXF_LINEAR);
    EXPECT_EQ(s0.min_filter, D3DTEXF_LINEAR);
    EXPECT_EQ(s0.border_colour, 0u);
  }
  // The draws are not cleared between the two routines, so the last one is the single quad from
  // screen_rects_draw_b.
  const auto& quad = recording().draws.back();
  ASSERT_EQ(quad.vertex_count, 4u);
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (uint32_t v = 0; v < 4; ++v) {
    EXPECT_EQ(quad.Float(v, 8), uv[v][0]);
    EXPECT_EQ(quad.Float(v, 12), uv[v][1]);
  }
}

}  // namespace
}  // namespace prismora::test::render
