// The look fixture: glowing outlines turning over a dim stand-in grid, glow sprites that feed
// the background light map, and a rippling grid mesh so the light map's feedback loop runs.
// Shared by the look check (tools/render_look) and the frame benchmark (bench/render).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "runtime/gpu/device.h"
#include "runtime/gpu/device_backend.h"
#include "render/batch/blend_presets.h"
#include "render/frame/frame_globals.h"
#include "render/batch/fullscreen_quad.h"
#include "render/batch/glow_lines.h"
#include "render/device/physical_resources.h"
#include "render/batch/quad_batch.h"
#include "render/shaders/shader_program.h"
#include "world/grid.h"

namespace look {

using title::Vec4;

constexpr uint32_t kGridRows = 89;
constexpr uint32_t kGridColumns = 133;

struct GridVertex {
  float px, py, pz;  // displacement of the grid point
  float gx, gy;      // grid coordinate, 0..1 over the light map
  float e, f;
};
static_assert(sizeof(GridVertex) == 28);

// The grid mesh stand-in: one buffer for every frame slot, quads (i, i + 1, i + 134, i + 133).
inline bool make_grid_mesh() {
  D3DVertexBuffer* mesh = title::vertex_buffer_create_physical(kGridRows * kGridColumns * 28);
  D3DIndexBuffer* indices = D3DDevice_CreateIndexBuffer(
      title::graphics_device, title::kGridMeshIndexCount * 2, 0, D3DFMT_INDEX16, 0);
  if (mesh == nullptr || indices == nullptr) return false;
  auto* index =
      static_cast<uint16_t*>(D3DIndexBuffer_Lock(indices, 0, title::kGridMeshIndexCount * 2, 0));
  if (index == nullptr) return false;
  for (uint32_t r = 0; r + 1 < kGridRows; ++r) {
    for (uint32_t c = 0; c + 1 < kGridColumns; ++c) {
      const uint32_t i = r * kGridColumns + c;
      *index++ = static_cast<uint16_t>(i);
      *index++ = static_cast<uint16_t>(i + 1);
      *index++ = static_cast<uint16_t>(i + kGridColumns + 1);
      *index++ = static_cast<uint16_t>(i + kGridColumns);
    }
  }
  D3DIndexBuffer_Unlock(indices);
  for (D3DVertexBuffer*& slot : title::grid_mesh_buffers) slot = mesh;
  title::grid_index_buffer = indices;
  return true;
}

// A ripple travelling across the grid, so the warp of the light map moves every frame.
inline void ripple_grid(int frame) {
  auto* v = static_cast<GridVertex*>(
      D3DVertexBuffer_Lock(title::grid_mesh_buffers[0], 0, kGridRows * kGridColumns * 28, 0));
  if (v == nullptr) return;
  const float t = static_cast<float>(frame) * 0.05f;
  for (uint32_t r = 0; r < kGridRows; ++r) {
    for (uint32_t c = 0; c < kGridColumns; ++c) {
      const float gx = static_cast<float>(c) / (kGridColumns - 1);
      const float gy = static_cast<float>(r) / (kGridRows - 1);
      const float wave = std::sin(gx * 12.0f - t) * std::cos(gy * 9.0f + 0.7f * t);
      *v++ = {6.0f * wave, 4.0f * wave, 0.0f, gx, gy, 0.0f, 0.0f};
    }
  }
  D3DVertexBuffer_Unlock(title::grid_mesh_buffers[0]);
}

inline void open(title::QuadBatch& batch) { title::quad_batch_begin(batch); }
inline void close(title::QuadBatch& batch) { title::quad_batch_end(batch); }

// A regular outline of `sides` sides around (x, y), turned by `angle`.
inline void outline(float x, float y, float radius, int sides, float angle, const Vec4& colour) {
  for (int i = 0; i < sides; ++i) {
    const float a0 =
        angle + 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(sides);
    const float a1 = angle + 2.0f * std::numbers::pi_v<float> * static_cast<float>(i + 1) /
                                 static_cast<float>(sides);
    title::draw_glow_line({x + radius * std::cos(a0), y + radius * std::sin(a0), 0, 1},
                          {x + radius * std::cos(a1), y + radius * std::sin(a1), 0, 1}, colour,
                          1.0f);
  }
}

// The fixture scene of one frame, written into the batches the frame draws.
constexpr float kHot = 2.5f;
inline void fill_scene(int frame) {
  using namespace title;
  const float t = static_cast<float>(frame) / 60.0f;
  open(glow_sprite_batch);
  open(object_glow_core_batch);
  open(object_glow_halo_batch);
  open(scene_glow_core_batch);
  open(scene_glow_halo_batch);

  // The stand-in grid: dim blue lines 50 units apart.
  const Vec4 grid{0.05f, 0.12f, 0.4f, 1.0f};
  for (float x = -800; x <= 800; x += 50) {
    draw_glow_line_c({x, -450, 0, 1}, {x, 450, 0, 1}, grid, grid);
  }
  for (float y = -450; y <= 450; y += 50) {
    draw_glow_line_c({-800, y, 0, 1}, {800, y, 0, 1}, grid, grid);
  }

  struct Shape {
    float x, y, radius;
    int sides;
    float spin;
    Vec4 colour;
  } shapes[] = {
      {-420, -170, 70, 4, 0.8f, {0.3f, 1.0f, 1.0f, 1.0f}},
      {0, 130, 90, 3, -0.6f, {1.0f, 0.3f, 1.0f, 1.0f}},
      {420, -170, 60, 4, 1.3f, {0.6f, 1.0f, 0.3f, 1.0f}},
      {-260, 240, 55, 24, 0.0f, {1.0f, 0.6f, 0.2f, 1.0f}},
      {300, 230, 65, 5, 0.4f, {0.6f, 0.7f, 1.0f, 1.0f}},
  };
  for (const Shape& s : shapes) {
    // Objects glow above 1: the high-range path carries them into the bloom.
    const Vec4 hot{s.colour.x * kHot, s.colour.y * kHot, s.colour.z * kHot, s.colour.w};
    outline(s.x, s.y, s.radius, s.sides, s.spin * t, hot);
    outline(s.x, s.y, s.radius * 0.45f, s.sides, -s.spin * t, hot);
    // Its light on the background map, which spans the arena as the shapes do.
    draw_glow_sprite({s.x, s.y, 0, 1}, s.colour, 40.0f);
  }

  close(scene_glow_halo_batch);
  close(scene_glow_core_batch);
  close(object_glow_halo_batch);
  close(object_glow_core_batch);
  close(glow_sprite_batch);
}

// A texture's texels, float RGBA top row first, copied through the copy program into `scratch`
// (a float surface at least the texture's size): textures cannot be read directly.
inline std::vector<float> read_texture(D3DTexture* texture, D3DSurface* scratch) {
  D3DDevice* device = title::graphics_device;
  D3DSurface* kept = D3DDevice_GetRenderTarget(device, 0);
  D3DDevice_SetRenderTarget(device, 0, scratch);
  title::blend_opaque();
  title::shader_program_bind_index(device, title::texture_copy_program);
  D3DDevice_SetTexture(device, 0, texture);
  title::draw_fullscreen_quad(1, static_cast<int32_t>(texture->width),
                              static_cast<int32_t>(texture->height));
  D3DDevice_SetTexture(device, 0, nullptr);
  std::vector<float> rgba;
  zev::gpu::ReadTarget(device, scratch, &rgba);
  D3DDevice_SetRenderTarget(device, 0, kept);
  D3DResource_Release(kept);
  return rgba;
}

// Gives back what make_grid_mesh made (one buffer shared by the three slots).
inline void release_grid_mesh() {
  D3DVertexBuffer* mesh = title::grid_mesh_buffers[0];
  if (mesh != nullptr) {
    void* memory = mesh->data;
    D3DResource_Release(mesh);
    XPhysicalFree(memory);
  }
  for (D3DVertexBuffer*& slot : title::grid_mesh_buffers) slot = nullptr;
  if (title::grid_index_buffer != nullptr) D3DResource_Release(title::grid_index_buffer);
  title::grid_index_buffer = nullptr;
}

}  // namespace look
