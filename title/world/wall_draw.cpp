/*
 * Draws each arena wall as two additive quads, one on the wall and one on a scaled outline.
 * arena_walls_draw sets the render state, reserves eight vertices per wall and has
 * arena_wall_quads_write fill them in place, four at a time, then puts the sampler addressing and
 * texture slot back.
 */
#include "world/wall_draw.h"

#include <cmath>

#include "foundation/tunable_sane.h"
#include "render/batch/blend_presets.h"
#include "render/device/render_constants.h"
#include "render/frame/frame_globals.h"
#include "render/shaders/shader_program.h"
#include "render/view/views.h"
#include "world/arena.h"
#include "world/grid.h"
#include "world/sampler_address.h"
#include "world/world_tunables.h"

namespace title {

namespace {

// The texture is sampled a default half-height inside each wall.
constexpr float wall_sample_offset = arena_default_extent_y;
// The bands map the arena onto the light map's whole window, as the background view drew it.
static_assert(arena_largest_extent_x == kLightMapHalfWidth &&
              arena_largest_extent_y == kLightMapHalfHeight);

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// (x, y) is where the vertex lies, (sx, sy) the arena point whose texel it shows. v runs against
// y, so sy = arena_extent_y gives 0; points beyond the arena clamp to the texture's edge.
WallVertex vertex(float x, float y, float sx, float sy, float intensity) {
  const float ex = arena_extent_x;
  const float ey = arena_extent_y;
  return {x,
          y,
          grid_plane_z.value,
          clamp01((ex + sx) / (span_scale * ex)),
          clamp01((ey - sy) / (span_scale * ey)),
          1.0f,
          intensity};
}

}  // namespace

void arena_wall_quads_write(WallVertex* out, const Vec4& p0, const Vec4& p1, float a, float b,
                            float w, float e) {
  const float lx = p1.x - p0.x;
  const float ly = p1.y - p0.y;
  // The epsilon keeps a zero-length wall finite: its direction becomes 0 and the quad collapses to
  // a point instead of turning into NaN.
  const float inv = 1.0f / std::sqrt(lx * lx + ly * ly + wall_length_epsilon);
  const float dx = lx * inv;
  const float dy = ly * inv;
  const float nx = dy;
  const float ny = -dx;
  // The edge on the n side gets intensity 1, so a wall must run with the arena on that side.
  // Sampling is crossed: the edge at -a * n reads the texture at +w * n, and the other way round.
  out[0] = vertex(p0.x - b * dx - a * nx, p0.y - b * dy - a * ny, p0.x - e * dx + w * nx,
                  p0.y - e * dy + w * ny, wall_band_outer_intensity);
  out[1] = vertex(p0.x - b * dx + a * nx, p0.y - b * dy + a * ny, p0.x - e * dx - w * nx,
                  p0.y - e * dy - w * ny, 1.0f);
  out[2] = vertex(p1.x + b * dx + a * nx, p1.y + b * dy + a * ny, p1.x + e * dx - w * nx,
                  p1.y + e * dy - w * ny, 1.0f);
  out[3] = vertex(p1.x + b * dx - a * nx, p1.y + b * dy - a * ny, p1.x + e * dx + w * nx,
                  p1.y + e * dy + w * ny, wall_band_outer_intensity);
}

void arena_walls_draw(D3DTexture* texture) {
  D3DDevice* device = graphics_device;
  if (device == nullptr) return;
  shader_constants_set();
  blend_additive();
  shader_program_bind_index(device, wall_program);
  sampler0_address(device, D3DTADDRESS_CLAMP);
  D3DDevice_SetTexture(device, 0, texture);
  const uint32_t count = 8 * static_cast<uint32_t>(arena_wall_count);
  auto* out = count == 0 ? nullptr
                         : static_cast<WallVertex*>(D3DDevice_BeginVertices(
                               device, D3DPT_QUADLIST, count, sizeof(WallVertex)));
  if (out != nullptr) {
    const float t = tunable_sane(wall_outline_scale);
    // Scales y so that both axes grow by the same distance: with extents 400 x 200 and t = 1.03, k
    // is 1.06 and each side moves out by 12.
    const float k = 1.0f + (arena_extent_x / arena_extent_y) * (t - 1.0f);
    for (int32_t i = 0; i < arena_wall_count; ++i) {
      const WallSegment& wall = arena_walls[i];
      const Vec4 p0{wall.p0.x, wall.p0.y, 0.0f, 1.0f};
      const Vec4 p1{wall.p1.x, wall.p1.y, 0.0f, 1.0f};
      arena_wall_quads_write(out, p0, p1, wall_band_half_width, wall_band_overhang,
                             wall_sample_offset, 0.0f);
      const Vec4 q0{t * p0.x, k * p0.y, 0.0f, 1.0f};
      const Vec4 q1{t * p1.x, k * p1.y, 0.0f, 1.0f};
      arena_wall_quads_write(out + 4, q0, q1, wall_band_half_width, wall_band_overhang,
                             wall_sample_offset, 0.0f);
      out += 8;
    }
    D3DDevice_EndVertices(device);
  }
  // Also reached when no vertices were reserved, so the texture and clamp mode do not stay set for
  // later draws.
  D3DDevice_SetTexture(device, 0, nullptr);
  sampler0_address(device, D3DTADDRESS_WRAP);
}

}  // namespace title
