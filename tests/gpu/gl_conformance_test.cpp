// Conformance of the OpenGL device on tiny targets: orientation, coverage of the emulated
// primitives, clipping, wide lines and point sprites, read back from the GPU.
#include <cmath>
#include <cstring>

#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_device_internal.h"
#include "tests/gpu/gpu_test_support.h"

namespace prismora::test::gpu {
namespace {

class GlConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = MakeHarness(HarnessBackend::kGl, 64, 36);
    ASSERT_NE(harness_, nullptr);
    d_ = harness_->device();
    colour_ = std::make_unique<TestProgram>(d_, kLineElements, kColourVs, kColourPs);
    ASSERT_TRUE(colour_->ok());
  }
  void TearDown() override {
    colour_.reset();
    if (target_ != nullptr) {
      D3DDevice_SetRenderTarget(d_, 0, d_->state->back_buffer);
      D3DResource_Release(target_);
    }
    harness_.reset();
  }

  // A cleared float target of w x h bound as target 0, drawn in pixels with the colour program.
  void UseTarget(uint32_t w, uint32_t h) {
    target_ = D3DDevice_CreateSurface(d_, w, h, D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);
    ASSERT_NE(target_, nullptr);
    D3DDevice_SetRenderTarget(d_, 0, target_);
    BindPixelSpace(d_, *colour_);
  }
  std::vector<float> Read() {
    std::vector<float> px;
    EXPECT_TRUE(zev::gpu::ReadTarget(d_, target_, &px));
    return px;
  }

  // A 3 x 3 texture filled by lock: only the centre texel is white. Null on failure.
  D3DTexture* CentreTexelTexture() {
    D3DTexture* tex = D3DDevice_CreateTexture(d_, 3, 3, 1, 1, 0, D3DFMT_LIN_A8R8G8B8, 0, 17);
    D3DLOCKED_RECT lr{};
    if (tex == nullptr || D3DTexture_LockRect(tex, 0, &lr, nullptr, 0) != D3D_OK) return nullptr;
    for (int y = 0; y < 3; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
      for (int x = 0; x < 3; ++x) row[x] = (x == 1 && y == 1) ? 0xFFFFFFFFu : 0u;
    }
    D3DTexture_UnlockRect(tex, 0);
    return tex;
  }

  // One point sprite of `size` pixels centred on (8, 8), showing `tex` texel for texel, drawn
  // with the bound program.
  void DrawSprite(D3DTexture* tex, float size) {
    D3DDevice_SetTexture(d_, 0, tex);
    D3DDevice_SetSamplerState_MagFilter(d_, 0, D3DTEXF_POINT);
    D3DDevice_SetSamplerState_MinFilter(d_, 0, D3DTEXF_POINT);
    D3DDevice_SetRenderState_PointSpriteEnable(d_, 1);
    D3DDevice_SetRenderState_PointSize(d_, size);
    DrawInline(d_, D3DPT_POINTLIST, std::vector<LineVertex>{{8, 8, 0, 1, 1, 1, 1, 1}});
    D3DDevice_SetRenderState_PointSpriteEnable(d_, 0);
    D3DDevice_SetTexture(d_, 0, nullptr);
  }

  std::unique_ptr<DeviceHarness> harness_;
  D3DDevice* d_ = nullptr;
  std::unique_ptr<TestProgram> colour_;
  D3DSurface* target_ = nullptr;
};

TEST_F(GlConformance, TwoPixelQuadsLightExactlyTheirHalves) {
  UseTarget(16, 8);
  std::vector<LineVertex> v = PixelQuad(0, 0, 8, 8, 1, 0, 0);
  auto right = PixelQuad(8, 0, 16, 8, 0, 1, 0);
  v.insert(v.end(), right.begin(), right.end());
  DrawInline(d_, D3DPT_QUADLIST, v);
  const auto px = Read();
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      EXPECT_EQ(Px(px, 16, x, y, 0), x < 8 ? 1.0f : 0.0f) << x << "," << y;
      EXPECT_EQ(Px(px, 16, x, y, 1), x < 8 ? 0.0f : 1.0f) << x << "," << y;
    }
  }
}

TEST_F(GlConformance, QuadOnTopRowsIsAtTheTopOfTargetAndPresentedImage) {
  // Drawn into the back buffer, which is then presented and read from the front buffer.
  BindPixelSpace(d_, *colour_);
  D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
  DrawInline(d_, D3DPT_QUADLIST, PixelQuad(0, 0, 64, 4, 1, 1, 1));
  std::vector<float> back;
  ASSERT_TRUE(harness_->ReadBackBuffer(&back));
  D3DDevice_Present(d_);
  D3DTexture* front = D3DDevice_GetFrontBuffer(d_);
  ASSERT_NE(front, nullptr);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(D3DTexture_LockRect(front, 0, &lr, nullptr, 0), D3D_OK);
  const auto* bgrx = static_cast<const uint8_t*>(lr.pBits);
  for (uint32_t y = 0; y < 36; ++y) {
    const bool lit = y < 4;
    EXPECT_EQ(Px(back, 64, 10, y, 0), lit ? 1.0f : 0.0f) << y;
    EXPECT_EQ(bgrx[y * lr.Pitch + 10 * 4 + 2], lit ? 255 : 0) << y;
  }
  D3DTexture_UnlockRect(front, 0);
  D3DResource_Release(front);
}

// The first front-buffer read finds the presented image in the back buffer; from then on each
// present keeps a copy, so a read while the next frame is being drawn still gives the last one.
TEST_F(GlConformance, FrontBufferGivesThePresentedImageWhileTheNextFrameDraws) {
  BindPixelSpace(d_, *colour_);
  auto draw_frame = [&](float r, float g, float b) {
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
    DrawInline(d_, D3DPT_QUADLIST, PixelQuad(0, 0, 64, 36, r, g, b));
  };
  auto front_bgr = [&] {
    D3DTexture* front = D3DDevice_GetFrontBuffer(d_);
    EXPECT_NE(front, nullptr);
    if (front == nullptr) return std::vector<int>{};
    const uint8_t* p = front->data + 10 * front->pitch + 10 * 4;
    std::vector<int> bgr = {p[0], p[1], p[2]};
    D3DResource_Release(front);
    return bgr;
  };
  draw_frame(1, 0, 0);
  D3DDevice_Present(d_);
  EXPECT_EQ(front_bgr(), (std::vector<int>{0, 0, 255}));
  draw_frame(0, 0, 1);  // the next frame, not presented
  EXPECT_EQ(front_bgr(), (std::vector<int>{0, 0, 255}));
  draw_frame(0, 1, 0);
  D3DDevice_Present(d_);
  draw_frame(0, 0, 1);  // the next frame, not presented
  EXPECT_EQ(front_bgr(), (std::vector<int>{0, 255, 0}));
}

TEST_F(GlConformance, RectangleListCoversEachPixelExactlyOnce) {
  UseTarget(17, 9);
  D3DDevice_SetBlendState(d_, 0, 0x01010101);  // additive: overlap would count 2
  // Three corners; the fourth is implied. Two rectangles splitting the target at x = 7.
  std::vector<LineVertex> v = {{0, 0, 0, 1, 1, 1, 1, 1},  {7, 0, 0, 1, 1, 1, 1, 1},
                               {7, 9, 0, 1, 1, 1, 1, 1},  {7, 0, 0, 1, 1, 1, 1, 1},
                               {17, 0, 0, 1, 1, 1, 1, 1}, {17, 9, 0, 1, 1, 1, 1, 1}};
  DrawInline(d_, D3DPT_RECTLIST, v);
  const auto px = Read();
  for (uint32_t y = 0; y < 9; ++y) {
    for (uint32_t x = 0; x < 17; ++x) EXPECT_EQ(Px(px, 17, x, y, 0), 1.0f) << x << "," << y;
  }
}

TEST_F(GlConformance, IndexedGridOfQuadsHasNoCrackOrOverlap) {
  UseTarget(12, 12);
  D3DDevice_SetBlendState(d_, 0, 0x01010101);
  // A 3 x 3 mesh of cells, 4 x 4 vertices 4 pixels apart, indexed as quads.
  D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(d_, 16 * sizeof(LineVertex), 0, 0);
  D3DIndexBuffer* ib = D3DDevice_CreateIndexBuffer(d_, 9 * 4 * 2, 0, D3DFMT_INDEX16, 0);
  ASSERT_NE(vb, nullptr);
  ASSERT_NE(ib, nullptr);
  auto* verts = static_cast<LineVertex*>(D3DVertexBuffer_Lock(vb, 0, 0, 0));
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) verts[j * 4 + i] = {i * 4.0f, j * 4.0f, 0, 1, 1, 1, 1, 1};
  }
  D3DVertexBuffer_Unlock(vb);
  auto* idx = static_cast<uint16_t*>(D3DIndexBuffer_Lock(ib, 0, 0, 0));
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const uint16_t a = static_cast<uint16_t>(j * 4 + i);
      uint16_t* q = idx + (j * 3 + i) * 4;
      q[0] = a, q[1] = static_cast<uint16_t>(a + 1), q[2] = static_cast<uint16_t>(a + 5),
      q[3] = static_cast<uint16_t>(a + 4);
    }
  }
  D3DIndexBuffer_Unlock(ib);
  D3DDevice_SetStreamSource(d_, 0, vb, 0, sizeof(LineVertex));
  D3DDevice_SetIndices(d_, ib);
  D3DDevice_DrawIndexedVertices(d_, D3DPT_QUADLIST, 0, 0, 36);
  const auto px = Read();
  for (uint32_t y = 0; y < 12; ++y) {
    for (uint32_t x = 0; x < 12; ++x) EXPECT_EQ(Px(px, 12, x, y, 0), 1.0f) << x << "," << y;
  }
  D3DDevice_SetStreamSource(d_, 0, nullptr, 0, 32);
  D3DDevice_SetIndices(d_, nullptr);
  D3DResource_Release(vb);
  D3DResource_Release(ib);
}

TEST_F(GlConformance, DepthRangeZeroToWDrawsAndOutsideIsClipped) {
  UseTarget(8, 8);
  D3DDevice_SetRenderState_ViewportEnable(d_, 1);  // clip space
  struct Case {
    const char* what;
    float z_over_w;
    bool drawn;
  } cases[] = {{"z = 0.5w", 0.5f, true}, {"z < 0", -0.25f, false}, {"z > w", 1.25f, false}};
  for (const auto& c : cases) {
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    const float w = 2.0f;
    std::vector<LineVertex> v = {{-w, -w, c.z_over_w * w, w, 1, 1, 1, 1},
                                 {w, -w, c.z_over_w * w, w, 1, 1, 1, 1},
                                 {w, w, c.z_over_w * w, w, 1, 1, 1, 1},
                                 {-w, w, c.z_over_w * w, w, 1, 1, 1, 1}};
    DrawInline(d_, D3DPT_QUADLIST, v);
    const auto px = Read();
    EXPECT_EQ(Px(px, 8, 4, 4, 0), c.drawn ? 1.0f : 0.0f) << c.what;
  }
}

TEST_F(GlConformance, HorizontalLinesAreAsManyRowsAsTheirWidth) {
  // Wide lines are widened after the vertex shader; width 1 stays a GL line.
  struct Case {
    const char* what;
    D3DPRIMITIVETYPE type;
    float width;
    bool clip_space;
    std::vector<LineVertex> v;
    int rows;
  } cases[] = {
      {"width 3, pixels", D3DPT_LINELIST, 3.0f, false,
       {{0, 8, 0, 1, 1, 1, 1, 1}, {16, 8, 0, 1, 1, 1, 1, 1}}, 3},
      {"width 1, pixels", D3DPT_LINELIST, 1.0f, false,
       {{0, 8.5f, 0, 1, 1, 1, 1, 1}, {16, 8.5f, 0, 1, 1, 1, 1, 1}}, 1},
      {"width 3, strip", D3DPT_LINESTRIP, 3.0f, false,
       {{0, 8, 0, 1, 1, 1, 1, 1}, {4, 8, 0, 1, 1, 1, 1, 1}, {16, 8, 0, 1, 1, 1, 1, 1}}, 3},
      // Clip space with w = 2: the width is still in pixels, the depth still 0..w.
      {"width 3, clip space", D3DPT_LINELIST, 3.0f, true,
       {{-2, 0, 1, 2, 1, 1, 1, 1}, {2, 0, 1, 2, 1, 1, 1, 1}}, 3},
      {"width 5, clip space", D3DPT_LINELIST, 5.0f, true,
       {{-2, 0.125f, 1, 2, 1, 1, 1, 1}, {2, 0.125f, 1, 2, 1, 1, 1, 1}}, 5},
  };
  UseTarget(16, 16);
  for (const auto& c : cases) {
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    D3DDevice_SetRenderState_ViewportEnable(d_, c.clip_space ? 1 : 0);
    D3DDevice_SetRenderState_LineWidth(d_, c.width);
    DrawInline(d_, c.type, c.v);
    D3DDevice_SetRenderState_LineWidth(d_, 1.0f);
    const auto px = Read();
    for (uint32_t x : {1u, 5u, 14u}) {
      int lit_rows = 0;
      for (uint32_t y = 0; y < 16; ++y) lit_rows += Px(px, 16, x, y, 0) > 0.5f ? 1 : 0;
      EXPECT_EQ(lit_rows, c.rows) << c.what << ", column " << x;
    }
  }
}

TEST_F(GlConformance, WideLineIsWidenedWhereTheVertexShaderPutsIt) {
  // The shader doubles x and y (c4.x = 2) and reads its input w as something else, as the title's
  // line shaders do: the width must apply at the transformed place whatever that w holds.
  constexpr D3DShaderCode kScaleVs{"test_scale_vs", R"(
out vec4 v_colour;
void main() {
  v_colour = in_color;
  zev_set_position(vec4(in_position.xy * vc[4].x, 0.0, 1.0));
}
)"};
  TestProgram scale(d_, kLineElements, kScaleVs, kColourPs);
  ASSERT_TRUE(scale.ok());
  UseTarget(16, 16);
  scale.Bind(d_);
  const float two[4] = {2, 0, 0, 0};
  D3DDevice_SetVertexShaderConstantF(d_, 4, two, 1);
  for (float w : {0.0f, -3.0f, 2.0f}) {
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    D3DDevice_SetRenderState_LineWidth(d_, 3.0f);
    DrawInline(d_, D3DPT_LINELIST, std::vector<LineVertex>{{0, 4, 0, w, 1, 1, 1, 1},
                                                           {8, 4, 0, w, 1, 1, 1, 1}});
    D3DDevice_SetRenderState_LineWidth(d_, 1.0f);
    const auto px = Read();
    for (uint32_t x : {1u, 5u, 14u}) {
      for (uint32_t y = 0; y < 16; ++y) {
        EXPECT_EQ(Px(px, 16, x, y, 0), y >= 6 && y <= 8 ? 1.0f : 0.0f)
            << "input w " << w << ", pixel " << x << "," << y;
      }
    }
  }
}

TEST_F(GlConformance, IndexedWideLineStripFollowsItsIndices) {
  UseTarget(16, 16);
  // Vertex 0 is never indexed; the strip runs 2 -> 1 -> 3 along row 8 then down column 12.
  D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(d_, 4 * sizeof(LineVertex), 0, 0);
  D3DIndexBuffer* ib = D3DDevice_CreateIndexBuffer(d_, 3 * 2, 0, D3DFMT_INDEX16, 0);
  ASSERT_NE(vb, nullptr);
  ASSERT_NE(ib, nullptr);
  auto* verts = static_cast<LineVertex*>(D3DVertexBuffer_Lock(vb, 0, 0, 0));
  verts[0] = {0, 0, 0, 1, 0, 1, 0, 1};
  verts[1] = {12, 8, 0, 1, 1, 1, 1, 1};
  verts[2] = {0, 8, 0, 1, 1, 1, 1, 1};
  verts[3] = {12, 16, 0, 1, 1, 1, 1, 1};
  D3DVertexBuffer_Unlock(vb);
  auto* idx = static_cast<uint16_t*>(D3DIndexBuffer_Lock(ib, 0, 0, 0));
  idx[0] = 2, idx[1] = 1, idx[2] = 3;
  D3DIndexBuffer_Unlock(ib);
  D3DDevice_SetStreamSource(d_, 0, vb, 0, sizeof(LineVertex));
  D3DDevice_SetIndices(d_, ib);
  D3DDevice_SetRenderState_LineWidth(d_, 3.0f);
  D3DDevice_DrawIndexedVertices(d_, D3DPT_LINESTRIP, 0, 0, 3);
  D3DDevice_SetRenderState_LineWidth(d_, 1.0f);
  D3DDevice_SetStreamSource(d_, 0, nullptr, 0, 32);
  D3DDevice_SetIndices(d_, nullptr);
  D3DResource_Release(vb);
  D3DResource_Release(ib);
  const auto px = Read();
  int rows_at_x4 = 0;
  int columns_at_y13 = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    rows_at_x4 += Px(px, 16, 4, i, 0) > 0.5f ? 1 : 0;
    columns_at_y13 += Px(px, 16, i, 13, 0) > 0.5f ? 1 : 0;
  }
  EXPECT_EQ(rows_at_x4, 3);
  EXPECT_EQ(columns_at_y13, 3);
  EXPECT_EQ(Px(px, 16, 0, 0, 1), 0.0f);  // the unindexed vertex draws nothing
}

TEST_F(GlConformance, DiagonalWideLineKeepsItsWidthAcrossTheSlopeAndItsColours) {
  UseTarget(16, 16);
  // Additive: the quad's two triangles must not overlap.
  D3DDevice_SetBlendState(d_, 0, 0x01010101);
  D3DDevice_SetRenderState_LineWidth(d_, 3.0f);
  // Red at one end, green at the other; the line runs from (2, 2) to (14, 14).
  std::vector<LineVertex> v = {{2, 2, 0, 1, 1, 0, 0, 1}, {14, 14, 0, 1, 0, 1, 0, 1}};
  DrawInline(d_, D3DPT_LINELIST, v);
  D3DDevice_SetRenderState_LineWidth(d_, 1.0f);
  const auto px = Read();
  for (uint32_t y = 4; y < 12; ++y) {
    for (uint32_t x = 4; x < 12; ++x) {
      // Distance of the pixel centre from the line x = y, across the slope.
      const float across = std::fabs((x + 0.5f) - (y + 0.5f)) / std::sqrt(2.0f);
      const float sum = Px(px, 16, x, y, 0) + Px(px, 16, x, y, 1);
      if (across < 1.2f) {
        EXPECT_NEAR(sum, 1.0f, 0.01f) << x << "," << y;  // lit once, colours interpolated
      } else if (across > 1.8f) {
        EXPECT_EQ(sum, 0.0f) << x << "," << y;
      }
    }
  }
  // Nearer the red end the pixel is redder.
  EXPECT_GT(Px(px, 16, 4, 4, 0), Px(px, 16, 4, 4, 1));
  EXPECT_LT(Px(px, 16, 11, 11, 0), Px(px, 16, 11, 11, 1));
}

TEST_F(GlConformance, EmulatedPrimitivesReadNoFurtherThanTheLastVertexDeclaredBytes) {
  // Vertices 48 bytes apart whose declaration reads only 32: the buffer may end 16 bytes short of
  // a whole last vertex, so neither the rectangles built on the CPU nor the wide lines may read a
  // full stride of it.
  struct PaddedVertex {
    LineVertex v;
    float pad[4];
  };
  struct Case {
    const char* what;
    D3DPRIMITIVETYPE type;
    float width;
    std::vector<LineVertex> v;
    uint32_t x, y;  // a pixel the primitive covers
  } cases[] = {
      {"wide line list", D3DPT_LINELIST, 3.0f,
       {{0, 8, 0, 1, 1, 1, 1, 1}, {16, 8, 0, 1, 1, 1, 1, 1}}, 15, 8},
      {"rectangle list", D3DPT_RECTLIST, 1.0f,
       {{0, 0, 0, 1, 1, 1, 1, 1}, {16, 0, 0, 1, 1, 1, 1, 1}, {16, 16, 0, 1, 1, 1, 1, 1}}, 2, 14},
  };
  UseTarget(16, 16);
  for (const auto& c : cases) {
    const auto length = static_cast<uint32_t>((c.v.size() - 1) * sizeof(PaddedVertex) +
                                              sizeof(LineVertex));
    D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(d_, length, 0, 0);
    ASSERT_NE(vb, nullptr);
    auto* bytes = static_cast<uint8_t*>(D3DVertexBuffer_Lock(vb, 0, 0, 0));
    for (size_t i = 0; i < c.v.size(); ++i) {
      std::memcpy(bytes + i * sizeof(PaddedVertex), &c.v[i], sizeof(LineVertex));
    }
    D3DVertexBuffer_Unlock(vb);
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    D3DDevice_SetStreamSource(d_, 0, vb, 0, sizeof(PaddedVertex));
    D3DDevice_SetRenderState_LineWidth(d_, c.width);
    D3DDevice_DrawVertices(d_, c.type, 0, static_cast<uint32_t>(c.v.size()));
    D3DDevice_SetRenderState_LineWidth(d_, 1.0f);
    D3DDevice_SetStreamSource(d_, 0, nullptr, 0, 32);
    D3DResource_Release(vb);
    const auto px = Read();
    EXPECT_EQ(Px(px, 16, c.x, c.y, 0), 1.0f) << c.what;
  }
}

TEST_F(GlConformance, PointSpriteShowsItsCentreTexel) {
  UseTarget(16, 16);
  TestProgram sprite(d_, kLineElements, kColourVs, kSpritePs);
  ASSERT_TRUE(sprite.ok());
  sprite.Bind(d_);
  D3DTexture* tex = CentreTexelTexture();
  ASSERT_NE(tex, nullptr);
  DrawSprite(tex, 8.0f);
  D3DResource_Release(tex);
  const auto px = Read();
  EXPECT_EQ(Px(px, 16, 8, 8, 0), 1.0f);    // centre of the sprite: the centre texel
  EXPECT_EQ(Px(px, 16, 5, 5, 0), 0.0f);    // corner of the sprite: a black texel
  EXPECT_EQ(Px(px, 16, 1, 1, 0), 0.0f);    // outside the sprite
}

// Surfaces overlap as they do in EDRAM: one storage serves them all (a pass resolves its surface
// before the next is drawn), yet each surface's first use sees zeros, a surface made after the
// storage and larger than it still holds its whole image, and a clear covers its whole surface.
TEST_F(GlConformance, SurfacesShareOneStorageYetEachStartsClearedAndWhole) {
  UseTarget(16, 8);
  DrawInline(d_, D3DPT_QUADLIST, PixelQuad(0, 0, 16, 8, 1, 0, 0));
  for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(Px(Read(), 16, x, 7, 0), 1.0f) << x;

  // Larger than the storage made so far: it grows, and the new surface starts black.
  D3DSurface* big = D3DDevice_CreateSurface(d_, 40, 20, D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);
  ASSERT_NE(big, nullptr);
  D3DDevice_SetRenderTarget(d_, 0, big);
  BindPixelSpace(d_, *colour_);
  DrawInline(d_, D3DPT_QUADLIST, PixelQuad(36, 16, 40, 20, 0, 1, 0));
  std::vector<float> px;
  ASSERT_TRUE(zev::gpu::ReadTarget(d_, big, &px));
  for (uint32_t y = 0; y < 20; ++y) {
    for (uint32_t x = 0; x < 40; ++x) {
      const bool lit = x >= 36 && y >= 16;
      ASSERT_EQ(Px(px, 40, x, y, 0), 0.0f) << x << "," << y;
      ASSERT_EQ(Px(px, 40, x, y, 1), lit ? 1.0f : 0.0f) << x << "," << y;
    }
  }
  D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 0, 0);
  ASSERT_TRUE(zev::gpu::ReadTarget(d_, big, &px));
  for (uint32_t i = 0; i < 40u * 20u; ++i) ASSERT_EQ(px[i * 4 + 2], 1.0f) << "pixel " << i;

  // The first surface is drawn again without a clear: it holds what the last pass left, as EDRAM
  // would, not its own old image.
  D3DDevice_SetRenderTarget(d_, 0, target_);
  ASSERT_EQ(Px(Read(), 16, 3, 3, 0), 0.0f);
  ASSERT_EQ(Px(Read(), 16, 3, 3, 2), 1.0f);
  D3DResource_Release(big);
}


// A texture left unbound for a while gives its driver storage back and is remade at its next
// bind, texel for texel, from the copy that holds it: the CPU copy of a texture filled by lock,
// the driver's own copy (never dropped) of a texture a resolve wrote.
TEST_F(GlConformance, IdleTexturesGiveTheirStorageBackAndDrawTheSameAfter) {
  struct Case {
    const char* what;
    bool resolved;
    bool dropped;
  };
  const Case cases[] = {
      {"a texture filled by lock", false, true},
      {"a texture a resolve wrote", true, false},
  };
  UseTarget(16, 16);
  TestProgram sprite(d_, kLineElements, kColourVs, kSpritePs);
  ASSERT_TRUE(sprite.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D3DTexture* tex = nullptr;
    if (c.resolved) {
      // 3 x 3 of the target resolved: only the centre is lit.
      D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
      BindPixelSpace(d_, *colour_);
      DrawInline(d_, D3DPT_QUADLIST, PixelQuad(1, 1, 2, 2, 1, 1, 1));
      tex = D3DDevice_CreateTexture(d_, 3, 3, 1, 1, 0, D3DFMT_A16B16G16R16, 0, 17);
      ASSERT_NE(tex, nullptr);
      const D3DRECT rect{0, 0, 3, 3};
      D3DDevice_Resolve(d_, 0, &rect, tex, nullptr, 0, 0, nullptr, 0, 0, nullptr);
    } else {
      tex = CentreTexelTexture();
      ASSERT_NE(tex, nullptr);
    }
    auto draw = [&] {
      D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
      BindPixelSpace(d_, sprite);
      DrawSprite(tex, 9.0f);
      return Read();
    };
    const auto before = draw();
    ASSERT_EQ(Px(before, 16, 8, 8, 0), 1.0f);  // the centre texel
    ASSERT_EQ(Px(before, 16, 5, 5, 0), 0.0f);  // a black texel
    for (uint64_t i = 0; i < zev::gpu::gl::IdleTextures::kIdlePresents; ++i) D3DDevice_Present(d_);
    const auto* gl = static_cast<const zev::gpu::gl::GlTexture*>(tex->backend.get());
    EXPECT_EQ(gl->texture == 0, c.dropped);
    EXPECT_EQ(draw(), before);
    D3DResource_Release(tex);
  }
}

}  // namespace
}  // namespace prismora::test::gpu
