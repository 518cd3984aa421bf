// Ring chunks and the screen quad on the real GL device: what the batches write is what shows.
#include <vector>

#include "tests/render/render_test_support.h"
#include "render/batch/blend_presets.h"
#include "render/batch/fullscreen_quad.h"

namespace prismora::test::render {
namespace {

float Px(const std::vector<float>& rgba, uint32_t width, uint32_t x, uint32_t y, int c) {
  return rgba[(static_cast<size_t>(y) * width + x) * 4 + c];
}

TEST(GlBatchDraw, ChunksAndTheScreenQuadReachTheTarget) {
  std::string error;
  auto harness = zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kGl, 32, 16,
                                                     &error);
  ASSERT_NE(harness, nullptr) << error;
  D3DDevice* d = harness->device();
  title::graphics_device = d;
  ASSERT_TRUE(title::vertex_ring_create());
  {
    D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
    D3DDevice_Clear(d, 0, nullptr, 15, 0, 0.0f, 0);
    BoundProgram program(d, kLineDecl);
    D3DDevice_SetRenderState_ViewportEnable(d, 0);
    title::blend_additive();
    // Two quads in separate chunks of one batch: the left half red, the right half green.
    title::QuadBatch& batch = title::object_glow_core_batch;
    title::quad_batch_reset(batch);
    title::quad_batch_begin(batch);
    title::LineVertex* v = title::quad_batch_reserve(batch, 4);
    ASSERT_NE(v, nullptr);
    v[0] = {0, 0, 0, 1, 1, 0, 0, 1};
    v[1] = {16, 0, 0, 1, 1, 0, 0, 1};
    v[2] = {16, 16, 0, 1, 1, 0, 0, 1};
    v[3] = {0, 16, 0, 1, 1, 0, 0, 1};
    title::quad_batch_end(batch);
    title::quad_batch_begin(batch);
    v = title::quad_batch_reserve(batch, 4);
    ASSERT_NE(v, nullptr);
    v[0] = {16, 0, 0, 1, 0, 1, 0, 1};
    v[1] = {32, 0, 0, 1, 0, 1, 0, 1};
    v[2] = {32, 16, 0, 1, 0, 1, 0, 1};
    v[3] = {16, 16, 0, 1, 0, 1, 0, 1};
    title::quad_batch_end(batch);
    title::quad_batch_draw_32(batch);
    std::vector<float> rgba;
    ASSERT_TRUE(harness->ReadBackBuffer(&rgba));
    EXPECT_NEAR(Px(rgba, 32, 4, 8, 0), 1.0f, 0.01f);
    EXPECT_NEAR(Px(rgba, 32, 4, 8, 1), 0.0f, 0.01f);
    EXPECT_NEAR(Px(rgba, 32, 28, 8, 1), 1.0f, 0.01f);
    EXPECT_NEAR(Px(rgba, 32, 28, 8, 0), 0.0f, 0.01f);
    title::quad_batch_reset(batch);
  }
  {
    // The screen quad covers every pixel of the target, corners included.
    D3DDevice_Clear(d, 0, nullptr, 15, 0, 0.0f, 0);
    BoundProgram program(d, kScreenDecl);
    std::vector<float> rgba;
    ASSERT_TRUE(harness->ReadBackBuffer(&rgba));
    ASSERT_EQ(Px(rgba, 32, 0, 0, 3), 0.0f) << "cleared";
    title::blend_opaque();
    title::draw_fullscreen_quad(0, 32, 16);
    ASSERT_TRUE(harness->ReadBackBuffer(&rgba));
    // The declaration has no colour, so the program writes GL's default (0, 0, 0, 1): alpha 1
    // marks a covered pixel.
    for (uint32_t y : {0u, 15u}) {
      for (uint32_t x : {0u, 31u}) EXPECT_EQ(Px(rgba, 32, x, y, 3), 1.0f) << x << "," << y;
    }
  }
  title::vertex_ring_destroy();
  title::graphics_device = nullptr;
}

}  // namespace
}  // namespace prismora::test::render
