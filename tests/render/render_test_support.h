// A recording device set up as the renderer's graphics device, with the vertex ring made and the
// sixteen batches reset, and the programs the batch draws need.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_device_harness.h"
#include "render/frame/frame_globals.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"

namespace prismora::test::render {

inline const D3DVERTEXELEMENT9 kLineDecl[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0, 0},
    D3DDECL_END()};
inline const D3DVERTEXELEMENT9 kSpriteDecl[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_COLOR, 0, 0},
    D3DDECL_END()};
inline const D3DVERTEXELEMENT9 kScreenDecl[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0, 0},
    D3DDECL_END()};

inline constexpr D3DShaderCode kPlainVs{"render_test_vs", R"(
out vec4 v_colour;
void main() {
  v_colour = in_color;
  zev_set_position(vec4(in_position.xy, 0.0, 1.0));
}
)"};
inline constexpr D3DShaderCode kPlainPs{"render_test_ps", R"(
in vec4 v_colour;
void main() { out_colour = v_colour; }
)"};

// Binds a declaration with the plain program; released with the object.
class BoundProgram {
 public:
  BoundProgram(D3DDevice* d, const D3DVERTEXELEMENT9* elements) {
    decl_ = D3DDevice_CreateVertexDeclaration(d, elements);
    vs_ = D3DDevice_CreateVertexShader(d, &kPlainVs);
    ps_ = D3DDevice_CreatePixelShader(d, &kPlainPs);
    const uint32_t stride = 0;
    D3DVertexShader_Bind(vs_, 0, decl_, &stride, ps_);
    D3DDevice_SetVertexDeclaration(d, decl_);
    D3DDevice_SetVertexShader(d, vs_);
    D3DDevice_SetPixelShader(d, ps_);
  }
  ~BoundProgram() {
    D3DResource_Release(decl_);
    D3DResource_Release(vs_);
    D3DResource_Release(ps_);
  }
  BoundProgram(const BoundProgram&) = delete;
  BoundProgram& operator=(const BoundProgram&) = delete;

 private:
  D3DVertexDeclaration* decl_ = nullptr;
  D3DVertexShader* vs_ = nullptr;
  D3DPixelShader* ps_ = nullptr;
};

inline void ResetAllBatches() {
  for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
}

// The renderer on a recording device.
class RecordedRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    harness_ = zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kRecord, 64, 36,
                                                   &error);
    ASSERT_NE(harness_, nullptr) << error;
    title::graphics_device = harness_->device();
    ASSERT_TRUE(title::vertex_ring_create());
    ResetAllBatches();
  }
  void TearDown() override {
    ResetAllBatches();
    title::vertex_ring_destroy();
    title::graphics_device = nullptr;
    harness_.reset();
  }
  D3DDevice* device() const { return harness_->device(); }
  zev::gpu::record::Recording& recording() const { return *harness_->recording(); }

  std::unique_ptr<zev::gpu::gl::DeviceHarness> harness_;
};

// The vertex ring made and all sixteen batches open, with no device: for checks that read what
// drawing routines write into the batches' chunk memory.
class OpenBatchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(title::vertex_ring_create());
    ReopenAllBatches();
  }
  void TearDown() override {
    ResetAllBatches();
    title::vertex_ring_destroy();
  }
  static void ReopenAllBatches() {
    for (title::QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
  }
  // The first vertex of the batch's open chunk.
  static const title::LineVertex* Vertices(const title::QuadBatch& b) {
    return reinterpret_cast<const title::LineVertex*>(b.chunk_data);
  }
};

}  // namespace prismora::test::render
