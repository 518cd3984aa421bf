#include "render/view/views.h"

#include <cmath>
#include <cstring>

#include "runtime/gpu/device.h"
#include "runtime/kernel/log.h"
#include "render/frame/frame_globals.h"
#include "render/device/render_constants.h"
#include "render/device/render_log.h"
#include "foundation/mat4.h"

namespace title {

Mat4 camera_matrix = mat4_identity();
Mat4 scene_camera_matrix = mat4_identity();

Point2 view_centre{kLevelLow, kLevelLow};
Point2 view_offset{kLevelLow, kLevelLow};
float view_zoom = kLevelHigh;
float view_fit_top = kLevelLow;
float view_fit_bottom = kLevelLow;

TunableFlag free_look;
TunableFlag layout_camera_fixed;
TunableFloat fov_divisor;
TunableFloat projection_scale;
TunableFloat projection_shift_x;
TunableFloat projection_shift_y;
TunableFloat layout_target_y;
TunableFloat layout_eye_y;
TunableFloat layout_eye_z;

namespace {

// A zero, negative or NaN zoom or divisor would make the field of view infinite or NaN.
float at_least_minimum(float value) { return (value >= kViewMinimum) ? value : kViewMinimum; }

Vec4 camera_up() { return {kLevelLow, kEdgeLow, kLevelLow, kLevelLow}; }

// The scene and layout projections share the tunable scale and shifts.
Mat4 tuned_projection(float fov_y) {
  Mat4 projection{};
  mat4_perspective_fov(projection, fov_y, kAspect, kLevelHigh, kFarPlane);
  for (int i = 0; i < 8; ++i) projection.m[i] *= projection_scale.value;
  projection.m[8] -= projection_shift_x.value;
  projection.m[9] += projection_shift_y.value;
  return projection;
}

// A share held to 0..0.5: negative and NaN give 0.
float fit_share(float f) { return f > kLevelLow ? std::fmin(f, kFitTopMax) : kLevelLow; }

// Shrinks the picture by (1 - f - g) and frees the top share f and the bottom share g of the
// height: clip x' = (1 - f - g) x and y' = (1 - f - g) y + (g - f) w, so the bottom edge (-w)
// rises to -1 + 2g and the top (+w) comes down to 1 - 2f. Shares outside 0..0.5 (and NaN) are
// held to that range.
void fit_between(Mat4& projection, float f, float g) {
  f = fit_share(f);
  g = fit_share(g);
  if (!(f > kLevelLow) && !(g > kLevelLow)) return;
  const float s = kLevelHigh - f - g;
  for (int r = 0; r < 4; ++r) {
    float* row = &projection.m[4 * r];
    row[0] *= s;
    row[1] = s * row[1] + (g - f) * row[3];
  }
}

// A singular or degenerate camera keeps the last good transform of its view.
Mat4 keep_if_finite(const Mat4& candidate, Mat4& last_good) {
  if (mat4_is_finite(candidate)) {
    last_good = candidate;
  } else {
    TITLE_LOG_WARN(render_log_category(), "view transform is not finite; keeping the last one");
  }
  return last_good;
}

void upload(const Mat4& m) {
  float columns[16];
  for (int i = 0; i < 4; ++i)
    for (int r = 0; r < 4; ++r) columns[4 * i + r] = m.m[4 * r + i];
#ifndef NDEBUG
  for (float e : columns) {
    if (!std::isfinite(e)) {
      TITLE_LOG_ERROR(render_log_category(), "non-finite vertex constant uploaded");
      break;
    }
  }
#endif
  D3DDevice_SetVertexShaderConstantF(graphics_device, 0, columns, 4);
}

// Everything the scene's matrix depends on, every float by its bits: the frame asks for it about
// ten times (each pass sets the scene's constants), nearly always with nothing changed.
struct SceneViewInputs {
  Point2 centre, offset;
  float zoom, fov_divisor, scale, shift_x, shift_y, fit_top, fit_bottom;
  uint32_t free_look;
  Mat4 free_camera;  // camera_matrix while free look is on (all zero off)
};
static_assert(sizeof(SceneViewInputs) == 12 * 4 + sizeof(Mat4), "no padding: compared by bytes");

// The latest finite matrix and its camera, for the inputs it was built from.
struct SceneViewMemo {
  bool valid = false;
  SceneViewInputs inputs;
  Mat4 camera;
  Mat4 view_projection;
};
SceneViewMemo scene_view_memo;

// The scene camera (or the free-look one) and its view and projection; `camera` gets the
// camera used.
Mat4 build_scene_view_projection(Mat4& camera) {
  const Vec4 eye{view_centre.x + view_offset.x, view_centre.y + view_offset.y, kSceneCameraZ,
                 kLevelHigh};
  const float dx = eye.x - eye.x;
  const float dy = eye.y - eye.y;
  const float n = kLevelHigh / std::sqrt(kSceneLookDepthSq + dx * dx + dy * dy);
  const Vec4 forward{dx * n, dy * n, kSceneLookDepth * n, kLevelLow * n};
  mat4_orthonormal_basis(camera, eye, forward, camera_up());
  if (free_look.value == 0) {
    camera_matrix = camera;
  } else {
    camera = camera_matrix;
  }
  scene_camera_matrix = camera;
  Mat4 view{};
  mat4_inverse(view, camera);
  const float zoom = at_least_minimum(view_zoom);
  const float fov_y = (kAngleUnit / (at_least_minimum(fov_divisor.value) / zoom)) * kFovScale;
  Mat4 projection = tuned_projection(fov_y);
  fit_between(projection, view_fit_top, view_fit_bottom);
  Mat4 vp{};
  mat4_multiply(vp, view, projection);
  return vp;
}

}  // namespace

Mat4 scene_view_projection() {
  SceneViewInputs in{};
  in.centre = view_centre;
  in.offset = view_offset;
  in.zoom = view_zoom;
  in.fov_divisor = fov_divisor.value;
  in.scale = projection_scale.value;
  in.shift_x = projection_shift_x.value;
  in.shift_y = projection_shift_y.value;
  in.fit_top = view_fit_top;
  in.fit_bottom = view_fit_bottom;
  in.free_look = free_look.value;
  if (free_look.value != 0) in.free_camera = camera_matrix;
  SceneViewMemo& memo = scene_view_memo;
  if (memo.valid && std::memcmp(&memo.inputs, &in, sizeof in) == 0) {
    if (free_look.value == 0) camera_matrix = memo.camera;
    scene_camera_matrix = memo.camera;
    return memo.view_projection;
  }
  Mat4 camera{};
  const Mat4 vp = build_scene_view_projection(camera);
  // A matrix that was not finite is built (and logged) again at every call, as it always was.
  memo = mat4_is_finite(vp) ? SceneViewMemo{true, in, camera, vp} : SceneViewMemo{};
  static Mat4 last_good = mat4_identity();
  return keep_if_finite(vp, last_good);
}

Mat4 layout_view_projection() {
  static Mat4 last_good = mat4_identity();
  const Vec4 eye{kLevelLow, layout_eye_y.value, layout_eye_z.value, kLevelHigh};
  const float d = layout_target_y.value - layout_eye_y.value;
  const float n = kLevelHigh / std::sqrt(d * d + layout_eye_z.value * layout_eye_z.value);
  const Vec4 forward{kLevelLow * n, d * n, -layout_eye_z.value * n, kLevelLow * n};
  Mat4 camera{};
  mat4_orthonormal_basis(camera, eye, forward, camera_up());
  if (free_look.value != 0 && layout_camera_fixed.value == 0) mat4_copy(camera, camera_matrix);
  Mat4 view{};
  mat4_inverse(view, camera);
  const float fov_y = (kAngleUnit / at_least_minimum(fov_divisor.value)) * kFovScale;
  const Mat4 projection = tuned_projection(fov_y);
  Mat4 model{};
  vec_transform_affine(model, mat4_identity(),
                       {kLayoutScale, kLayoutScale, kLayoutScale, kLevelHigh});
  model.m[12] = kLevelLow - kLayoutOffsetX;
  model.m[13] = kLevelLow - kLayoutOffsetY;
  model.m[14] = kLevelLow;
  model.m[15] = kLevelHigh + kLevelHigh;
  Mat4 mv{};
  mat4_multiply(mv, model, view);
  Mat4 mvp{};
  mat4_multiply(mvp, mv, projection);
  return keep_if_finite(mvp, last_good);
}

Mat4 overlay_view_projection() {
  const float n = static_cast<float>(kLevelHigh / std::sqrt(kOverlayLookDepthSq));
  const Vec4 eye{kOverlayEyeXY, kOverlayEyeXY, kSceneEyeZ, kLevelHigh};
  const Vec4 forward{kLevelLow * n, kLevelLow * n, kSceneLookDepth * n, kLevelLow * n};
  Mat4 camera{};
  mat4_orthonormal_basis(camera, eye, forward, camera_up());
  Mat4 view{};
  mat4_inverse(view, camera);
  Mat4 projection{};
  mat4_perspective_fov(projection, kOverlayFov, kAspect, kLevelHigh, kFarPlane);
  Mat4 vp{};
  mat4_multiply(vp, view, projection);
  return vp;
}

Mat4 background_view_matrix() {
  Mat4 m{};
  vec_transform_affine(m, mat4_identity(),
                       {kBackgroundScaleX, kBackgroundScaleY, kLevelLow, kLevelLow});
  return m;
}

Mat4 screen_view_matrix() {
  Mat4 m{};
  vec_transform_affine(
      m, mat4_identity(),
      {kScreenScaleX * backbuffer_width, kScreenScaleY * backbuffer_height, kLevelLow, kLevelLow});
  return m;
}

void shader_constants_set() {
  upload(scene_view_projection());
  D3DDevice_SetRenderState_ViewportEnable(graphics_device, 1);
}

void shader_constants_set_layout() {
  upload(layout_view_projection());
  D3DDevice_SetRenderState_ViewportEnable(graphics_device, 1);
}

void shader_constants_set_overlay() {
  upload(overlay_view_projection());
  D3DDevice_SetRenderState_ViewportEnable(graphics_device, 1);
}

void shader_constants_set_background() {
  D3DDevice_SetRenderState_ViewportEnable(graphics_device, 1);
  upload(background_view_matrix());
}

void shader_constants_set_screen() {
  D3DDevice_SetRenderState_ViewportEnable(graphics_device, 0);
  upload(screen_view_matrix());
}

void shader_constants_set_identity() {
  D3DDevice_SetRenderState_ViewportEnable(graphics_device, 0);
  upload(mat4_identity());
}

}  // namespace title
