// Text laid out by text boxes and paragraphs, read back as strokes: the batches are open and the
// wide lines have zero width, so the first vertex of each cap pair sits on a stroke's end point.
// Layouts are checked against the same texts drawn directly at the expected places.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/device/render_tunables.h"
#include "render/text/stroke_text.h"
#include "render/batch/vertex_ring.h"
#include "render/batch/wide_lines.h"

namespace prismora::test::render {

struct Stroke {
  float x0, y0, x1, y1;
  float r, g, b, a;
};

class TextLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { title::text_init(); }
  void SetUp() override {
    ASSERT_TRUE(title::vertex_ring_create());
    Reopen();
    ResetLook();
  }
  // No offset, zero-width lines at depth 0, kerning on.
  static void ResetLook() {
    title::overlay_offset_x.value = 0;
    title::overlay_offset_y.value = 0;
    title::wide_line_width.value = 0;
    title::wide_line_depth.value = 0;
    title::wide_line_width_scale = title::kLevelHigh;
    title::text_kerning_off = 0;
  }
  void TearDown() override {
    for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
    title::vertex_ring_destroy();
  }
  static void Reopen() {
    for (title::QuadBatch* b : {&title::text_line_core_batch, &title::text_line_halo_batch}) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
  }
  // The strokes drawn since the last Reopen, in drawing order; the batches are emptied again.
  static std::vector<Stroke> Take() {
    std::vector<Stroke> out;
    const auto* v =
        reinterpret_cast<const title::LineVertex*>(title::text_line_halo_batch.chunk_data);
    for (uint32_t i = 0; i + 8 <= title::text_line_halo_batch.used; i += 8) {
      out.push_back({v[i].x, v[i].y, v[i + 4].x, v[i + 4].y, v[i].r, v[i].g, v[i].b, v[i].a});
    }
    Reopen();
    return out;
  }
  // The strokes of texts drawn directly, appended in order.
  static void Append(std::vector<Stroke>& out, const std::vector<Stroke>& more) {
    out.insert(out.end(), more.begin(), more.end());
  }
  static std::vector<Stroke> Direct(float x, float y, float sx, float sy, const char* text,
                                    const title::Vec4& colour = {1, 1, 1, 1}) {
    Reopen();
    title::text_printf(x, y, sx, sy, colour, "%s", text);
    return Take();
  }
  // Unscaled width of a text as the font measures it.
  static float Width(const char* text) { return title::text_measure(text); }
};

inline void ExpectSameStrokes(const std::vector<Stroke>& actual,
                              const std::vector<Stroke>& expected, float tolerance = 1e-3f) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "stroke " << i);
    EXPECT_NEAR(actual[i].x0, expected[i].x0, tolerance);
    EXPECT_NEAR(actual[i].y0, expected[i].y0, tolerance);
    EXPECT_NEAR(actual[i].x1, expected[i].x1, tolerance);
    EXPECT_NEAR(actual[i].y1, expected[i].y1, tolerance);
    EXPECT_EQ(actual[i].r, expected[i].r);
    EXPECT_EQ(actual[i].g, expected[i].g);
    EXPECT_EQ(actual[i].b, expected[i].b);
  }
}

}  // namespace prismora::test::render
