// Glow-line and glow-sprite geometry, read straight from the batches' chunk memory.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/batch/glow_lines.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/batch/vertex_ring.h"

namespace prismora::test::render {
namespace {

using title::LineVertex;
using title::QuadBatch;
using title::Vec4;

// The batches open, the half widths set; no device is needed to fill batches.
class GlowLines : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(title::vertex_ring_create());
    for (QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    title::glow_half_width.value = 2.0f;
    title::pickup_glow_half_width.value = 5.0f;
  }
  void TearDown() override {
    for (QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
    title::vertex_ring_destroy();
  }
  static const LineVertex* Vertices(const QuadBatch& b) {
    return reinterpret_cast<const LineVertex*>(b.chunk_data);
  }
};

struct Expected {
  float x, y, z, w, a;
};

TEST_F(GlowLines, HorizontalLineMatchesTheVertexTable) {
  const Vec4 p0{0, 0, 0, 0}, p1{10, 0, 0, 0}, colour{1.0f, 0.5f, 0.25f, 1.0f};
  title::draw_glow_line(p0, p1, colour, 1.0f);
  ASSERT_EQ(title::object_glow_core_batch.used, 4u);
  ASSERT_EQ(title::object_glow_halo_batch.used, 8u);
  const Expected core[4] = {
      {0, 2, 0, -1, 1}, {0, -2, 0, 1, 1}, {10, -2, 0, 1, 1}, {10, 2, 0, -1, 1}};
  const Expected halo[8] = {{0, 2, 0, -1, 1},  {0, -2, 0, 1, 1},  {-2, -2, 0, 1, 0},
                            {-2, 2, 0, -1, 0}, {10, 2, 0, -1, 1}, {10, -2, 0, 1, 1},
                            {12, -2, 0, 1, 0}, {12, 2, 0, -1, 0}};
  auto check = [&](const LineVertex* v, const Expected* e, int n, const char* what) {
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(::testing::Message() << what << " vertex " << i);
      EXPECT_NEAR(v[i].x, e[i].x, 1e-4f);
      EXPECT_NEAR(v[i].y, e[i].y, 1e-4f);
      EXPECT_EQ(v[i].z, e[i].z);
      EXPECT_EQ(v[i].w, e[i].w);
      EXPECT_EQ(v[i].a, e[i].a);
      EXPECT_EQ(v[i].r, 1.0f * title::kGlowColourScale);
      EXPECT_EQ(v[i].g, 0.5f * title::kGlowColourScale);
      EXPECT_EQ(v[i].b, 0.25f * title::kGlowColourScale);
    }
  };
  check(Vertices(title::object_glow_core_batch), core, 4, "core");
  check(Vertices(title::object_glow_halo_batch), halo, 8, "halo");
}

TEST_F(GlowLines, CapsFollowTheLineInDepth) {
  title::draw_glow_line({0, 0, 0, 0}, {0, 0, 10, 0}, {1, 1, 1, 1}, 1.0f);
  const LineVertex* h = Vertices(title::object_glow_halo_batch);
  // No extent across the line, but the caps reach H beyond each end along z.
  EXPECT_NEAR(h[2].z, -2.0f, 1e-4f);
  EXPECT_NEAR(h[6].z, 12.0f, 1e-4f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h[i].x, 0.0f);
}

TEST_F(GlowLines, ZeroLengthLineStaysFiniteOnItsPoint) {
  title::draw_glow_line({3, 4, 5, 0}, {3, 4, 5, 0}, {1, 1, 1, 1}, 1.0f);
  for (const QuadBatch* b : {&title::object_glow_core_batch, &title::object_glow_halo_batch}) {
    const LineVertex* v = Vertices(*b);
    for (uint32_t i = 0; i < b->used; ++i) {
      EXPECT_EQ(v[i].x, 3.0f);
      EXPECT_EQ(v[i].y, 4.0f);
      EXPECT_EQ(v[i].z, 5.0f);
      EXPECT_TRUE(std::isfinite(v[i].r));
    }
  }
}

TEST_F(GlowLines, AlphaZeroGivesZeroColour) {
  title::draw_glow_line({0, 0, 0, 0}, {5, 5, 0, 0}, {1, 0.5f, 0.25f, 0}, 1.0f);
  for (const QuadBatch* b : {&title::object_glow_core_batch, &title::object_glow_halo_batch}) {
    const LineVertex* v = Vertices(*b);
    for (uint32_t i = 0; i < b->used; ++i) {
      EXPECT_EQ(v[i].r, 0.0f);
      EXPECT_EQ(v[i].g, 0.0f);
      EXPECT_EQ(v[i].b, 0.0f);
    }
  }
}

// Every variant writes only its own pair, with its half width and colour constant.
TEST_F(GlowLines, EachVariantFillsItsOwnPair) {
  using OneColour = void (*)(const Vec4&, const Vec4&, const Vec4&, float);
  using TwoColour = void (*)(const Vec4&, const Vec4&, const Vec4&, const Vec4&);
  struct Case {
    const char* name;
    OneColour one;
    TwoColour two;
    QuadBatch* core;
    QuadBatch* halo;
    float half_width;
    float colour_scale;
  };
  const Case cases[] = {
      {"a", title::draw_glow_line, nullptr, &title::object_glow_core_batch,
       &title::object_glow_halo_batch, 2.0f, title::kGlowColourScale},
      {"b", title::draw_glow_line_b, nullptr, &title::pickup_glow_core_batch,
       &title::pickup_glow_halo_batch, 5.0f, title::kGlowColourScale},
      {"c", nullptr, title::draw_glow_line_c, &title::scene_glow_core_batch,
       &title::scene_glow_halo_batch, 2.0f, title::kGlowColourScale},
      {"d", nullptr, title::draw_glow_line_d, &title::debris_glow_core_batch,
       &title::debris_glow_halo_batch, 2.0f, title::kGlowColourScale},
      {"e", title::draw_glow_line_e, nullptr, &title::frontend_glow_core_batch,
       &title::frontend_glow_halo_batch, 2.0f, title::kGlowColourScale},
      {"f", title::draw_glow_line_f, nullptr, &title::text_line_core_batch,
       &title::text_line_halo_batch, 2.0f, title::kColourScale},
  };
  const Vec4 p0{0, 0, 0, 0}, p1{10, 0, 0, 0}, red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    if (c.one != nullptr) {
      c.one(p0, p1, red, 3.0f);
    } else {
      c.two(p0, p1, red, blue);
    }
    for (QuadBatch* b : title::global_quad_batches) {
      const uint32_t expected = b == c.core ? 4u : b == c.halo ? 8u : 0u;
      EXPECT_EQ(b->used, expected) << b->name;
    }
    const LineVertex* core = Vertices(*c.core);
    const LineVertex* halo = Vertices(*c.halo);
    EXPECT_NEAR(core[0].y, c.half_width, 1e-4f);
    // The cap reaches H x cap factor back, or H for the two-colour forms.
    const float cap = c.one != nullptr ? c.half_width * 3.0f : c.half_width;
    EXPECT_NEAR(halo[2].x, -cap, 1e-4f);
    EXPECT_NEAR(halo[6].x, 10.0f + cap, 1e-4f);
    const float red_r = c.colour_scale;
    const float end_b = c.two != nullptr ? 0.5f * title::kGlowColourScale : 0.0f;
    const float end_r = c.two != nullptr ? 0.0f : red_r;
    for (int i : {0, 1}) EXPECT_EQ(core[i].r, red_r) << "core " << i;
    for (int i : {2, 3}) {
      EXPECT_EQ(core[i].r, end_r) << "core " << i;
      EXPECT_EQ(core[i].b, end_b) << "core " << i;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(halo[i].r, red_r) << "halo " << i;
    for (int i = 4; i < 8; ++i) {
      EXPECT_EQ(halo[i].r, end_r) << "halo " << i;
      EXPECT_EQ(halo[i].b, end_b) << "halo " << i;
    }
  }
}

TEST_F(GlowLines, SpriteIsASquareWithItsTextureOnceAndIgnoresAlpha) {
  title::draw_glow_sprite({10, 20, 99, 0}, {1, 0.5f, 0.25f, 0}, 3.0f);
  ASSERT_EQ(title::glow_sprite_batch.used, 4u);
  const auto* v = reinterpret_cast<const title::SpriteVertex*>(title::glow_sprite_batch.chunk_data);
  const float expected[4][4] = {{7, 17, 0, 0}, {13, 17, 1, 0}, {13, 23, 1, 1}, {7, 23, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]);
    EXPECT_EQ(v[i].y, expected[i][1]);
    EXPECT_EQ(v[i].u, expected[i][2]);
    EXPECT_EQ(v[i].v, expected[i][3]);
    EXPECT_EQ(v[i].r, 1.0f * title::kSpriteColourScale);
    EXPECT_EQ(v[i].g, 0.5f * title::kSpriteColourScale);
    EXPECT_EQ(v[i].b, 0.25f * title::kSpriteColourScale);
  }
}

TEST_F(GlowLines, ClosedBatchesTakeNoVertices) {
  title::quad_batch_end(title::object_glow_core_batch);
  title::draw_glow_line({0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 1}, 1.0f);
  EXPECT_EQ(title::object_glow_core_batch.chunks[0].vertex_count, 0u);
  EXPECT_EQ(title::object_glow_halo_batch.used, 8u);  // its pair still open
}

}  // namespace
}  // namespace prismora::test::render
