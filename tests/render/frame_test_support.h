// The renderer set up for whole frames: a device (recording or GL) with the back-buffer globals,
// the 26 programs, the vertex ring, the glow spot and the render targets, and the renderer's
// tunables at their defaults (the registry is not built in these tests).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_device_harness.h"
#include "render/batch/fullscreen_quad.h"
#include "render/batch/blend_presets.h"
#include "render/frame/frame_globals.h"
#include "render/batch/glow_spot.h"
#include "render/batch/quad_batch.h"
#include "render/device/renderer_globals.h"
#include "render/frame/render_targets.h"
#include "render/device/render_tunables.h"
#include "render/shaders/shader_program.h"
#include "render/batch/vertex_ring.h"
#include "render/view/views.h"
#include "tools/render_look/look_scene.h"

namespace prismora::test::render {

// Frees a texture or vertex buffer made in graphics memory, with its memory.
template <typename Resource>
void ReleasePhysical(Resource*& resource) {
  if (resource == nullptr) return;
  void* memory = resource->data;
  D3DResource_Release(resource);
  XPhysicalFree(memory);
  resource = nullptr;
}

// Sets up the whole renderer on a fresh device; `Up` must be called from SetUp.
class FrameRenderer {
 public:
  ~FrameRenderer() { Down(); }

  void Up(zev::gpu::gl::HarnessBackend backend, uint32_t width, uint32_t height, bool hd) {
    std::string error;
    harness_ = zev::gpu::gl::DeviceHarness::Create(backend, width, height, &error);
    ASSERT_NE(harness_, nullptr) << error;
    title::graphics_device = harness_->device();
    title::backbuffer_width = static_cast<float>(width);
    title::backbuffer_height = static_cast<float>(height);
    title::video_is_hd = hd ? 1 : 0;
    title::frame_time = 1.0f / 60.0f;
    title::renderer_globals_reset();
    ASSERT_TRUE(title::shader_programs_create_all(device()));
    ASSERT_TRUE(title::glow_spot_texture_create());
    ASSERT_TRUE(title::render_targets_create());
    for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
    D3DDevice_SetRenderTarget(device(), 0, device()->state->back_buffer);
  }

  void Down() {
    if (harness_ == nullptr) return;
    for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
    title::render_targets_destroy();
    ReleasePhysical(title::glow_spot_texture);
    title::vertex_ring_destroy();
    title::shader_programs_release_all();
    title::graphics_device = nullptr;
    harness_.reset();
  }

  D3DDevice* device() const { return harness_->device(); }
  zev::gpu::record::Recording& recording() const { return *harness_->recording(); }
  zev::gpu::gl::DeviceHarness& harness() const { return *harness_; }

 private:
  std::unique_ptr<zev::gpu::gl::DeviceHarness> harness_;
};

// Reads a surface as float RGBA, top row first.
inline std::vector<float> ReadSurface(D3DDevice* device, D3DSurface* surface) {
  std::vector<float> rgba;
  EXPECT_TRUE(zev::gpu::ReadTarget(device, surface, &rgba));
  return rgba;
}

// A texture's texels, float RGBA top row first (textures cannot be read directly).
inline std::vector<float> ReadTexture(D3DDevice* device, D3DTexture* texture) {
  D3DSurface* scratch = D3DDevice_CreateSurface(device, texture->width, texture->height,
                                                D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);
  EXPECT_NE(scratch, nullptr);
  if (scratch == nullptr) return {};
  std::vector<float> rgba = look::read_texture(texture, scratch);
  D3DResource_Release(scratch);
  return rgba;
}

// Writes one square glow sprite of half size `half` into the glow sprite batch, outside the
// frame's own opening of it (the frame draws every chunk the batch holds).
inline void AddGlowSprite(float x, float y, float half, float intensity) {
  using title::SpriteVertex;
  title::quad_batch_begin(title::glow_sprite_batch);
  SpriteVertex* v = title::quad_batch_reserve_28(title::glow_sprite_batch, 4);
  ASSERT_NE(v, nullptr);
  v[0] = {x - half, y - half, 0, 0, intensity, intensity, intensity};
  v[1] = {x + half, y - half, 1, 0, intensity, intensity, intensity};
  v[2] = {x + half, y + half, 1, 1, intensity, intensity, intensity};
  v[3] = {x - half, y + half, 0, 1, intensity, intensity, intensity};
  title::quad_batch_end(title::glow_sprite_batch);
}

// Writes one line quad from (x0, y) to (x1, y), `half` wide to each side, into `batch`.
inline void AddLineQuad(title::QuadBatch& batch, float x0, float x1, float y, float half,
                        float r, float g, float b) {
  using title::LineVertex;
  title::quad_batch_begin(batch);
  LineVertex* v = title::quad_batch_reserve(batch, 4);
  ASSERT_NE(v, nullptr);
  v[0] = {x0, y - half, 0, -1, r, g, b, 1};
  v[1] = {x1, y - half, 0, -1, r, g, b, 1};
  v[2] = {x1, y + half, 0, 1, r, g, b, 1};
  v[3] = {x0, y + half, 0, 1, r, g, b, 1};
  title::quad_batch_end(batch);
}

}  // namespace prismora::test::render
