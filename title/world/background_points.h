// The background point field: 6,000 fixed points that twinkle behind the arena. Worker 0 recomputes
// their brightness each released frame into the next of three vertex buffers; the scene pass draws
// the buffer just filled as additive point sprites.
#pragma once

#include <cstdint>
#include <numbers>

#include "runtime/gpu/device.h"

namespace title {

inline constexpr int32_t kBackgroundPointCount = 6000;
inline constexpr uint32_t kBackgroundPointStride = 24;
inline constexpr uint32_t kBackgroundPointBufferBytes = kBackgroundPointCount * kBackgroundPointStride;

// The field, one array per quantity: the per-frame loops read the depths and phases of a block
// of points at once.
struct BackgroundPointField {
  float x[kBackgroundPointCount];
  float y[kBackgroundPointCount];
  float depth[kBackgroundPointCount];  // in [0, 1), skewed toward 0: spread, distance, twinkle
                                       // rate and brightness
  float phase[kBackgroundPointCount];  // twinkle phase in [0, 1]
  float z[kBackgroundPointCount];
};

extern BackgroundPointField background_point_table;
extern float background_points_level;  // overall brightness 0..1; the front end writes it too
extern D3DVertexBuffer* background_points_buffers[3];
extern int32_t background_points_buffer_index;
extern D3DTexture* background_points_texture;

// The field (four draws per point: two signed, depth, phase), the 3 x 3 sprite texture and the
// three buffers. False (logged by name) when the texture or a buffer cannot be made. A second
// start lays out a new field in the texture and buffers the first made.
bool background_points_start();
// Brightness up toward 1, next buffer, every point's twinkle, the colours written (the
// positions only into a buffer that lacks them). Worker 0.
void background_points_fill();
// The widest vector build the twinkle may use; the processor's own support still decides. Every
// build gives the same floats; tests lower the cap to run each build the processor has.
enum class PointFieldBuild : int8_t { kPortable, kWide, kWidest };
extern PointFieldBuild background_points_build_cap;
// The inline-data build of the table: x and y of every record zeroed (globals' construction).
void background_point_table_construct();

inline constexpr float points_spread = 300.0f;
inline constexpr float points_spread_y = 0.66f;
inline constexpr float points_z_base = 1.0f;
inline constexpr float points_z_scale = 200.0f;
inline constexpr float points_fade_step = 0.02f;
inline constexpr float points_zoom_exponent = 1.0f;
inline constexpr float points_twinkle_base = 0.004f;
inline constexpr float points_twinkle_rate = 0.01f;
inline constexpr float points_phase_angle = std::numbers::pi_v<float>;
inline constexpr float points_twinkle_gain = 0.5f;
inline constexpr float points_depth_gain = 0.3f;
inline constexpr float points_red = 0.45f;
inline constexpr float points_green = 0.55f;
inline constexpr float points_blue = 0.8f;
inline constexpr float background_point_size = 2.0f;
inline constexpr float background_points_level_initial = 0.0f;
// A zoom of 0 (or less) would divide by zero; the view never gets that close.
inline constexpr float points_zoom_min = 1e-3f;
inline constexpr uint32_t kPointTextureFormat = 0x18280086;  // 32-bit ARGB, untiled

}  // namespace title
