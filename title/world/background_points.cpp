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

BackgroundPointField background_point_table;
float background_points_level = background_points_level_initial;
D3DVertexBuffer* background_points_buffers[3] = {};
PointFieldBuild background_points_build_cap = PointFieldBuild::kWidest;
int32_t background_points_buffer_index = 0;
D3DTexture* background_points_texture = nullptr;

namespace {

// The buffer each of the three slots last filled and the field's layout whose positions it
// holds: the points never move, so a buffer gets them once and each frame only its colours.
struct FilledBuffer {
  const D3DVertexBuffer* buffer = nullptr;
  uint32_t layout = 0;
};
FilledBuffer filled[3];
uint32_t field_layouts = 0;  // counts the layouts of the field: each places the points anew

float angles[kBackgroundPointCount];
float sines[kBackgroundPointCount];
float brightness[kBackgroundPointCount];

// Every point's twinkle one frame on, and the colours at `scale` (the level times the zoom's
// factor) into the vertices at `out`. The sines go as a block (the same floats as the library's
// sine, a fraction of its cost): the field runs every frame, the intro and the menus included.
// Inlined into each build of twinkle() below.
[[gnu::always_inline]] inline void twinkle_steps(float scale, float* out) {
  BackgroundPointField& f = background_point_table;
  // Two loops, not one: the compiler keeps the wrap's select in vector registers only so.
  for (int32_t i = 0; i < kBackgroundPointCount; ++i) {
    const float phase = f.phase[i] - (points_twinkle_base + f.depth[i] * points_twinkle_rate);
    f.phase[i] = phase < 0.0f ? 1.0f : phase;
  }
  for (int32_t i = 0; i < kBackgroundPointCount; ++i) angles[i] = f.phase[i] * points_phase_angle;
  sin_float_angles(angles, sines, kBackgroundPointCount);
  for (int32_t i = 0; i < kBackgroundPointCount; ++i) {
    const float depth = f.depth[i];
    const float s = sines[i];
    brightness[i] = scale * (s * s * (depth + 1.0f) * points_twinkle_gain +
                             depth * points_depth_gain + points_twinkle_base);
  }
  for (int32_t i = 0; i < kBackgroundPointCount; ++i) {
    out[6 * i + 3] = brightness[i] * points_red;
    out[6 * i + 4] = brightness[i] * points_green;
    out[6 * i + 5] = brightness[i] * points_blue;
  }
}

#if defined(__x86_64__)
// The same steps in wider vector registers: the same roundings, no fused steps (the build turns
// contraction off, so the fused instructions these sets bring go unused), so the same floats.
__attribute__((target("avx2"))) void twinkle_wide(float scale, float* out) {
  twinkle_steps(scale, out);
}
// Eight doubles a register: half the steps of the sines, the field's largest cost.
__attribute__((target("avx512f,avx512vl,avx512dq,prefer-vector-width=512"))) void twinkle_widest(
    float scale, float* out) {
  twinkle_steps(scale, out);
}
#endif

void twinkle(float scale, float* out) {
#if defined(__x86_64__)
  static const bool widest = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512vl") &&
                             __builtin_cpu_supports("avx512dq");
  if (widest && background_points_build_cap >= PointFieldBuild::kWidest) {
    return twinkle_widest(scale, out);
  }
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide && background_points_build_cap >= PointFieldBuild::kWide) {
    return twinkle_wide(scale, out);
  }
#endif
  twinkle_steps(scale, out);
}

}  // namespace

void background_point_table_construct() {
  ++field_layouts;
  BackgroundPointField& f = background_point_table;
  for (int32_t i = 0; i < kBackgroundPointCount; ++i) f.x[i] = f.y[i] = 0.0f;
}

bool background_points_start() {
  ++field_layouts;
  BackgroundPointField& f = background_point_table;
  for (int32_t i = 0; i < kBackgroundPointCount; ++i) {
    const float d1 = rng_float_signed(game_rng, 1.0f);
    const float d2 = rng_float_signed(game_rng, 1.0f);
    const float u = rng_float(game_rng, 1.0f);
    const float depth = u * u * u;
    f.depth[i] = depth;
    f.phase[i] = rng_float(game_rng, 1.0f);
    const float spread = (span_scale - depth) * points_spread;
    f.x[i] = d1 * spread;
    f.y[i] = d2 * points_spread_y * spread;
    f.z[i] = (points_z_base - depth) * points_z_scale;
  }
  // A later start lays the field anew in what the first made: nothing here is ever released.
  if (background_points_texture == nullptr) {
    background_points_texture = texture_create_physical(3, 3, kPointTextureFormat, 0);
  }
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
    if (background_points_buffers[i] == nullptr) {
      background_points_buffers[i] = vertex_buffer_create_physical(kBackgroundPointBufferBytes);
    }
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
  BackgroundPointField& f = background_point_table;
  FilledBuffer& held = filled[background_points_buffer_index];
  if (held.buffer != buffer || held.layout != field_layouts) {
    for (int32_t i = 0; i < kBackgroundPointCount; ++i) {
      out[6 * i] = f.x[i];
      out[6 * i + 1] = f.y[i];
      out[6 * i + 2] = f.z[i];
    }
    held = {buffer, field_layouts};
  }
  twinkle(background_points_level * zoom_factor, out);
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
