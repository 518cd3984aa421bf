#include "render/view/views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/render/render_test_support.h"
#include "render/device/render_constants.h"
#include "render/device/renderer_globals.h"
#include "foundation/mat4.h"

namespace {

using title::Mat4;
using title::Vec4;

Vec4 Transform(const Vec4& p, const Mat4& m) {
  const float in[4] = {p.x, p.y, p.z, p.w};
  float out[4] = {0, 0, 0, 0};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[c] += in[r] * m.m[4 * r + c];
  return {out[0], out[1], out[2], out[3]};
}

struct Ndc {
  float x, y, z;
};
Ndc Project(const Vec4& p, const Mat4& m) {
  const Vec4 c = Transform(p, m);
  return {c.x / c.w, c.y / c.w, c.z / c.w};
}

// Every test starts from the defaults and leaves them so.
class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    title::view_centre = {0, 0};
    title::view_offset = {0, 0};
    title::view_zoom = 1;
    title::renderer_globals_reset();
    // Free look off, the scene view puts the scene camera back in camera_matrix (a test may have
    // left a free camera there, singular even).
    title::scene_view_projection();
  }
};

TEST_F(ViewsTest, PerspectiveMapsNearToZeroAndFarToOne) {
  Mat4 p{};
  title::mat4_perspective_fov(p, 1.0f, 1.5f, 2.0f, 500.0f);
  EXPECT_NEAR(Project({0, 0, 2, 1}, p).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Project({0, 0, 500, 1}, p).z, 1.0f, 1e-6f);
  // View z becomes clip w.
  EXPECT_FLOAT_EQ(Transform({3, 4, 7, 1}, p).w, 7.0f);
}

TEST_F(ViewsTest, InverseUndoesATransformAndASingularMatrixIsNotFinite) {
  Mat4 camera{};
  title::mat4_orthonormal_basis(camera, {5, -3, 9, 1}, {0.3f, 0.2f, -1, 0}, {0, -1, 0, 0});
  Mat4 view{}, product{};
  title::mat4_inverse(view, camera);
  title::mat4_multiply(product, camera, view);
  const Mat4 id = title::mat4_identity();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], id.m[i], 1e-5f) << i;
  Mat4 singular{}, out{};
  title::mat4_inverse(out, singular);
  EXPECT_FALSE(title::mat4_is_finite(out));
}

TEST_F(ViewsTest, SceneCentreLandsOnTheScreenCentreLookingDownMinusZ) {
  title::view_centre = {100, 50};
  title::view_offset = {10, -5};
  const Mat4 vp = title::scene_view_projection();
  const Ndc centre = Project({110, 45, 0, 1}, vp);
  EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
  // Forward is -z, up is -y: larger world y is lower on the screen, larger x to the right.
  EXPECT_FLOAT_EQ(title::camera_matrix.m[10], -1.0f);
  EXPECT_FLOAT_EQ(title::camera_matrix.m[5], title::kEdgeLow);
  EXPECT_LT(Project({110, 95, 0, 1}, vp).y, 0.0f);
  EXPECT_GT(Project({160, 45, 0, 1}, vp).x, 0.0f);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(title::scene_camera_matrix.m[i], title::camera_matrix.m[i]);
}

TEST_F(ViewsTest, ShiftsMoveXByMinusAndYByPlusTheShift) {
  const Vec4 point{60, -30, 0, 1};
  const Ndc base = Project(point, title::scene_view_projection());
  title::projection_shift_x.value = 0.25f;
  title::projection_shift_y.value = 0.25f;
  const Ndc shifted = Project(point, title::scene_view_projection());
  EXPECT_NEAR(shifted.x - base.x, -0.25f, 1e-5f);
  EXPECT_NEAR(shifted.y - base.y, 0.25f, 1e-5f);
  EXPECT_NEAR(shifted.z, base.z, 1e-6f);
}

TEST_F(ViewsTest, DoublingTheZoomDoublesTheFieldOfView) {
  // y_scale = ndc_y x depth / view_y; fov = 2 atan(1 / y_scale).
  auto fov = [] {
    const Ndc n = Project({0, 100, 0, 1}, title::scene_view_projection());
    const float y_scale = std::fabs(n.y) * title::kSceneCameraZ / 100.0f;
    return 2.0f * std::atan(1.0f / y_scale);
  };
  const float one = fov();
  EXPECT_NEAR(one, title::kAngleUnit * title::kFovScale, 1e-4f);
  title::view_zoom = 2;
  EXPECT_NEAR(fov(), 2.0f * one, 1e-4f);
}

// The curved programs' bend of a layout point (their GLSL, in C++).
Vec4 WarpLayoutPoint(float x, float y) {
  const float ax = (x - title::kLayoutCentreX) / title::kLayoutWarpRadius;
  const float ay = (y - title::kLayoutCentreY) / title::kLayoutWarpRadius;
  return {title::kLayoutWarpRadius * std::sin(ax) + title::kLayoutCentreX,
          title::kLayoutWarpRadius * std::sin(ay) + title::kLayoutCentreY,
          title::kLayoutCentreX - title::kLayoutWarpRadius * std::cos(ax), 1};
}

TEST_F(ViewsTest, LayoutModelGivesWTwoAndFillsTheScreenWithTheCurvedLayout) {
  const Mat4 mvp = title::layout_view_projection();
  // The bent layout's centre lies 430 below the plane; the model's w of 2 doubles its distance.
  const Vec4 centre_point = WarpLayoutPoint(320, 180);
  EXPECT_NEAR(Transform(centre_point, mvp).w,
              2.0f * (title::kLayoutEyeZDefault - title::kLayoutWarpDepth), 1e-2f);
  const Ndc centre = Project(centre_point, mvp);
  EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
  // Near the centre the bend is flat: 180 layout rows span half the screen's height, and 320
  // columns half its width (16:9), so the layout fills the screen rather than a small window.
  const Ndc below = Project(WarpLayoutPoint(320, 181), mvp);
  EXPECT_NEAR(below.y, -1.0f / 180.0f, 1e-5f);
  const Ndc right = Project(WarpLayoutPoint(321, 180), mvp);
  EXPECT_NEAR(right.x, 1.0f / 320.0f, 1e-5f);
  // The bent edges stay within a few percent of the screen's edges.
  const Ndc top = Project(WarpLayoutPoint(320, 0), mvp);
  EXPECT_NEAR(top.y, 1.0f, 0.02f);
  const Ndc left = Project(WarpLayoutPoint(0, 180), mvp);
  EXPECT_NEAR(left.x, -1.0f, 0.1f);
}

TEST_F(ViewsTest, FreeLookTakesTheSceneButTheLayoutOnlyWhenNotFixed) {
  const Mat4 fixed_layout = title::layout_view_projection();
  title::free_look.value = 1;
  title::camera_matrix.m[12] += 200;  // the free camera moved sideways
  const Ndc moved = Project({0, 0, 0, 1}, title::scene_view_projection());
  EXPECT_LT(moved.x, -1e-3f);
  EXPECT_EQ(title::scene_camera_matrix.m[12], title::camera_matrix.m[12]);
  const Mat4 still_fixed = title::layout_view_projection();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(still_fixed.m[i], fixed_layout.m[i]);
  title::layout_camera_fixed.value = 0;
  EXPECT_NE(title::layout_view_projection().m[12], fixed_layout.m[12]);
}

// The scene's matrix is asked for many times a frame and remembered between: a change of any
// input it is built from gives the matrix of a first build under that input, and putting the
// input back gives the first matrix again.
TEST_F(ViewsTest, EveryInputOfTheSceneMatrixChangesItBetweenTwoCalls) {
  struct Case {
    const char* what;
    void (*change)();
  };
  const Case cases[] = {
      {"the centre's x", [] { title::view_centre.x = 40; }},
      {"the centre's y", [] { title::view_centre.y = -30; }},
      {"the offset's x", [] { title::view_offset.x = 5; }},
      {"the offset's y", [] { title::view_offset.y = 7; }},
      {"the zoom", [] { title::view_zoom = 1.5f; }},
      {"the field of view's divisor", [] { title::fov_divisor.value *= 2; }},
      {"the projection's scale", [] { title::projection_scale.value *= 0.5f; }},
      {"the shift in x", [] { title::projection_shift_x.value += 0.25f; }},
      {"the shift in y", [] { title::projection_shift_y.value += 0.25f; }},
      {"the top share", [] { title::view_fit_top = 0.1f; }},
      {"the bottom share", [] { title::view_fit_bottom = 0.2f; }},
      {"free look on a moved camera", [] {
         title::free_look.value = 1;
         title::camera_matrix.m[12] += 200;
       }},
  };
  const auto same = [](const Mat4& a, const Mat4& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    title::view_fit_top = 0;
    title::view_fit_bottom = 0;
    const Mat4 before = title::scene_view_projection();
    ASSERT_TRUE(same(title::scene_view_projection(), before)) << "asked again unchanged";
    c.change();
    const Mat4 changed = title::scene_view_projection();
    EXPECT_FALSE(same(changed, before));
    EXPECT_TRUE(same(title::scene_camera_matrix, title::camera_matrix));
    Reset();
    title::view_fit_top = 0;
    title::view_fit_bottom = 0;
    EXPECT_TRUE(same(title::scene_view_projection(), before)) << "put back";
  }
  // Free look off: the scene camera is written back over a camera changed between two calls.
  Reset();
  const Mat4 scene = title::scene_view_projection();
  const Mat4 camera = title::camera_matrix;
  title::camera_matrix.m[12] += 200;
  EXPECT_TRUE(same(title::scene_view_projection(), scene));
  EXPECT_TRUE(same(title::camera_matrix, camera));
  EXPECT_TRUE(same(title::scene_camera_matrix, camera));
}

TEST_F(ViewsTest, ZeroOrNanTunablesAndASingularCameraGiveFiniteConstants) {
  struct Case {
    const char* name;
    float zoom, divisor;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{"zero zoom", 0, 1}, Case{"zero divisor", 1, 0},
                        Case{"negative zoom", -2, 1}, Case{"nan divisor", 1, nan}}) {
    SCOPED_TRACE(c.name);
    title::view_zoom = c.zoom;
    title::fov_divisor.value = c.divisor;
    EXPECT_TRUE(title::mat4_is_finite(title::scene_view_projection()));
    EXPECT_TRUE(title::mat4_is_finite(title::layout_view_projection()));
  }
  Reset();
  const Mat4 good = title::scene_view_projection();
  title::free_look.value = 1;
  title::camera_matrix = Mat4{};  // singular
  const Mat4 kept = title::scene_view_projection();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(kept.m[i], good.m[i]);
}

using RecordedViewsTest = prismora::test::render::RecordedRendererTest;

// Draws one triangle and returns the vertex registers the draw saw.
std::array<float, 16> DrawnRegisters(D3DDevice* device, zev::gpu::record::Recording& rec) {
  rec.draws.clear();
  void* v = D3DDevice_BeginVertices(device, D3DPT_TRIANGLELIST, 3, 32);
  EXPECT_NE(v, nullptr);
  if (v != nullptr) std::memset(v, 0, 3 * 32);
  D3DDevice_EndVertices(device);
  std::array<float, 16> out{};
  EXPECT_EQ(rec.draws.size(), 1u);
  if (!rec.draws.empty()) std::copy_n(rec.draws[0].vertex_constants.begin(), 16, out.begin());
  return out;
}

TEST_F(RecordedViewsTest, UploadsAreTheColumnsOfTheCpuMatrixAndSetTheViewportSwitch) {
  using prismora::test::render::BoundProgram;
  using prismora::test::render::kLineDecl;
  BoundProgram program(device(), kLineDecl);
  const float saved_width = title::backbuffer_width;
  const float saved_height = title::backbuffer_height;
  title::view_centre = {40, -20};
  title::backbuffer_width = 1280;
  title::backbuffer_height = 720;
  struct Case {
    const char* name;
    void (*set)();
    Mat4 (*cpu)();
    bool viewport;
  };
  const Case cases[] = {
      {"scene", title::shader_constants_set, title::scene_view_projection, true},
      {"layout", title::shader_constants_set_layout, title::layout_view_projection, true},
      {"overlay", title::shader_constants_set_overlay, title::overlay_view_projection, true},
      {"background", title::shader_constants_set_background, title::background_view_matrix, true},
      {"screen", title::shader_constants_set_screen, title::screen_view_matrix, false},
      {"identity", title::shader_constants_set_identity, title::mat4_identity, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_EQ(device()->state->viewport_enable, c.viewport);
    const std::array<float, 16> regs = DrawnRegisters(device(), recording());
    const Mat4 m = c.cpu();
    for (int i = 0; i < 4; ++i)
      for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(regs[4 * i + r], m.m[4 * r + i]) << i << r;
  }
  // The background and screen views put 0 in clip z and keep the input w.
  for (Mat4 (*view)() : {title::background_view_matrix, title::screen_view_matrix}) {
    const Vec4 c = Transform({3, 4, 55, 1}, view());
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_EQ(c.w, 1.0f);
  }
  // The screen view turns 640 x 360 screen units into pixels.
  const Vec4 px = Transform({640, 360, 0, 1}, title::screen_view_matrix());
  EXPECT_FLOAT_EQ(px.x, 1280.0f);
  EXPECT_FLOAT_EQ(px.y, 720.0f);
  title::view_centre = {0, 0};
  title::backbuffer_width = saved_width;
  title::backbuffer_height = saved_height;
}

}  // namespace
