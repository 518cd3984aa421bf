// The arena walls drawn as glowing bands: each wall, and the same wall on a grown outline, becomes
// one quad textured with the background layer's glow, written straight into the command buffer.
#pragma once

#include "foundation/vector_types.h"

namespace title {

// One wall vertex: position (z = grid_plane_z) and (u, v, 1, intensity).
struct WallVertex {
  float x, y, z;
  float u, v, one, intensity;
};
static_assert(sizeof(WallVertex) == 28);

// The four vertices of one band of segment p0 -> p1: half width a, overhang b past each end,
// texture sampled w inside and e along the wall.
void arena_wall_quads_write(WallVertex* out, const Vec4& p0, const Vec4& p1, float a, float b,
                            float w, float e);

inline constexpr float wall_band_half_width = 6.0f;
inline constexpr float wall_band_overhang = 6.0f;
// The wall program peaks where this parameter is 0: with 1 on the inner edge and -1 on the outer,
// the glow sits on the wall line.
inline constexpr float wall_band_outer_intensity = -1.0f;
inline constexpr float wall_length_epsilon = 1e-6f;
inline constexpr float wall_outline_scale_default = 1.03f;

}  // namespace title
