#include "world/background_points.h"

#include <cmath>

#include "foundation/diag.h"
#include "foundation/float_sine.h"
#include "foundation/random.h"
#include "render/batch/blend_presets.h"
#include "render/device/physical_resources.h"
#include "render/frame/frame_globals.h"
#include "render/shaders/shader_program.h"
#include "render/view/views.h"
#include "runtime/kernel/log.h"
#include "world/arena.h"
#include "world/effects.h"

namespace title {

BackgroundPoint background_point_table[kBackgroundPointCount];
float background_points_level = background_points_level_initial;
D3DVertexBuffer* background_points_buffers[3] = {};
int32_t background_points_buffer_index = 0;
D3DTexture* background_points_texture = nullptr;

void background_point_table_construct() {
  for (BackgroundPoint& p : background_point_table) p.x = p.y = 0.0f;
}

bool background_points_start() {
  for (BackgroundPoint& p : background_point_table) {
    const float d1 = rng_float_signed(game_rng, 1.0f);
    const float d2 = rng_float_signed(game_rng, 1.0f);
    const float u = rng_float(game_rng, 1.0f);
    p.depth = u * u * u;
    p.phase = rng_float(game_rng, 1.0f);
    const float spread = (span_scale - p.depth) * points_spread;
    p.x = d1 * spread;
    p.y = d2 * points_spread_y * spread;
    p.z = (points_z_base - p.depth) * points_z_scale;
  }
  background_points_texture = texture_create_physical(3, 3, kPointTextureFormat, 0);
  if (background_points_texture == nullptr) {
    TITLE_LOG_ERROR(title_log_category(), "the background point texture cannot be created");
    return false;
  }
  D3DLOCKED_RECT locked{};
  if (D3DTexture_LockRect(background_points_texture, 0, &locked, nullptr, 0) == 0) {
    auto* row = static_cast<uint8_t*>(locked.pBits);
    for (int32_t y = 0; y < 3; ++y, row += locked.Pitch) {
      auto* texel = reinterpret_cast<uint32_t*>(row);
      for (int32_t x = 0; x < 3; ++x) texel[x] = x == 1 && y == 1 ? 0xFFFFFFFFu : 0u;
    }
    D3DTexture_UnlockRect(background_points_texture, 0);
  }
  for (int32_t i = 0; i < 3; ++i) {
    background_points_buffers[i] = vertex_buffer_create_physical(kBackgroundPointBufferBytes);
    if (background_points_buffers[i] == nullptr) {
      TITLE_LOG_ERROR(title_log_category(), "background point buffer %d cannot be created", i);
      return false;
    }
  }
  return true;
}

void background_points_fill() {
  background_points_level = std::fmin(background_points_level + points_fade_step, 1.0f);
  background_points_buffer_index = (background_points_buffer_index + 1) % 3;
  const float zoom = std::fmax(view_zoom, points_zoom_min);
  const float zoom_factor =
      static_cast<float>(std::pow(1.0 / static_cast<double>(zoom), points_zoom_exponent));
  D3DVertexBuffer* buffer = background_points_buffers[background_points_buffer_index];
  auto* out = static_cast<float*>(D3DVertexBuffer_Lock(buffer, 0, 0, 0));
  if (out == nullptr) return;
  // The twinkles' sines as a block (the same floats as the library's sine, a fraction of its
  // cost): the field runs every frame, the intro and the menus included.
  static float angles[kBackgroundPointCount];
  static float sines[kBackgroundPointCount];
  for (int32_t i = 0; i < kBackgroundPointCount; ++i) {
    BackgroundPoint& p = background_point_table[i];
    p.phase -= points_twinkle_base + p.depth * points_twinkle_rate;
    if (p.phase < 0.0f) p.phase = 1.0f;
    angles[i] = p.phase * points_phase_angle;
  }
  sin_float_angles(angles, sines, kBackgroundPointCount);
  for (int32_t i = 0; i < kBackgroundPointCount; ++i) {
    const BackgroundPoint& p = background_point_table[i];
    const float s = sines[i];
    const float brightness =
        background_points_level * zoom_factor *
        (s * s * (p.depth + 1.0f) * points_twinkle_gain + p.depth * points_depth_gain +
         points_twinkle_base);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = brightness * points_red;
    out[4] = brightness * points_green;
    out[5] = brightness * points_blue;
    out += 6;
  }
  D3DVertexBuffer_Unlock(buffer);
}

void background_points_draw() {
  D3DDevice* device = graphics_device;
  D3DVertexBuffer* buffer = background_points_buffers[background_points_buffer_index];
  if (device == nullptr || buffer == nullptr) return;
  shader_program_bind_index(device, point_sprite_program);
  blend_additive();
  shader_constants_set();
  D3DDevice_SetTexture(device, 0, background_points_texture);
  D3DDevice_SetRenderState_PointSpriteEnable(device, 1);
  D3DDevice_SetRenderState_PointSize(device, background_point_size);
  D3DDevice_SetStreamSource(device, 0, buffer, 0, kBackgroundPointStride);
  D3DDevice_DrawVertices(device, D3DPT_POINTLIST, 0, kBackgroundPointCount);
  D3DDevice_SetRenderState_PointSpriteEnable(device, 0);
  D3DDevice_SetTexture(device, 0, nullptr);
}

}  // namespace title
