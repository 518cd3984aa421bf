/*
 * Drives the free-look camera with raw pad values and checks where the camera matrix ends up. A
 * test writes sticks, triggers and buttons into pad_, and Update converts them to inputs and hands
 * them to camera_update, which changes global state: the free_look switch, its latch and
 * camera_matrix. SetUp resets that state and keeps the fixed camera in start_, from which Moved
 * measures. Because each update builds on the matrix left by the last one, a test that compares
 * single steps must put start_ back before each.
 */
#include "render/view/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/kernel/xinput.h"
#include "foundation/named_var.h"
#include "foundation/pad_reader.h"
#include "render/device/render_constants.h"
#include "render/device/renderer_globals.h"
#include "foundation/mat4.h"
#include "render/view/views.h"

namespace {

namespace k = zev::kernel;
using title::Mat4;
using title::Point2;

// One pad's record, read into the inputs the frame hands the camera, and the fixed camera.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    title::renderer_globals_reset();
    title::free_look_toggle_latch = 0;
    title::view_centre = {50, 20};
    title::view_offset = {0, 0};
    title::view_zoom = 1;
    title::scene_view_projection();  // camera_matrix = the fixed camera
    start_ = title::camera_matrix;
  }
  void TearDown() override {
    title::renderer_globals_reset();
    title::free_look_toggle_latch = 0;
    title::view_centre = {0, 0};
  }
  k::XINPUT_GAMEPAD& pad() { return pad_.state.Gamepad; }
  // The frame's call: the camera is handed the pad's inputs as the frame read them.
  void Update() {
    const title::PadInputs inputs = title::pad_inputs_read(pad_);
    title::camera_update(&inputs);
  }
  // Replaces the whole button word, so any button set earlier is released.
  void Buttons(bool back, bool rb) {
    pad().wButtons =
        static_cast<uint16_t>((back ? k::kXInputBack : 0) | (rb ? k::kXInputRightShoulder : 0));
  }
  // Elements 12 to 14 hold the position. The result is a distance without direction, so a test
  // that cares about the side has to look at the matrix itself.
  float Moved() const {
    const float dx = title::camera_matrix.m[12] - start_.m[12];
    const float dy = title::camera_matrix.m[13] - start_.m[13];
    const float dz = title::camera_matrix.m[14] - start_.m[14];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }

  title::PadRecord pad_{};
  Mat4 start_{};
};

struct ChordFrame {
  bool back, rb;
  bool free_look;
  uint8_t latch;
};

TEST_F(CameraTest, BackPlusRbTogglesOncePerPress) {
  struct Sequence {
    const char* name;
    std::vector<ChordFrame> frames;
  };
  // The toggle happens on the first frame with both buttons down, and the latch then blocks it
  // until either one is let go. In the first sequence, frame 2 still holds the chord and changes
  // nothing, frame 3 drops Back and clears the latch, and frame 4 toggles again.
  const Sequence sequences[] = {
      {"press, hold, release, press again",
       {{true, true, true, 1},
        {true, true, true, 1},
        {false, true, true, 0},
        {true, true, false, 1},
        {false, false, false, 0}}},
      {"RB first, then Back",
       {{false, true, false, 0},
        {true, true, true, 1},
        {true, false, true, 0},
        {true, true, false, 1}}},
      {"Back alone or RB alone never toggles",
       {{true, false, false, 0}, {false, true, false, 0}, {false, false, false, 0}}},
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.name);
    // The second sequence ends with the latch still at 1, which would block a later press, so both
    // values are reset for each sequence.
    title::free_look.value = 0;
    title::free_look_toggle_latch = 0;
    for (size_t i = 0; i < s.frames.size(); ++i) {
      SCOPED_TRACE(i);
      Buttons(s.frames[i].back, s.frames[i].rb);
      Update();
      EXPECT_EQ(title::free_look.value != 0, s.frames[i].free_look);
      EXPECT_EQ(title::free_look_toggle_latch, s.frames[i].latch);
    }
  }
}

TEST_F(CameraTest, ToggleMarksTheVariableAndTheRegistryChanged) {
  title::free_look.flags = 0;
  title::named_var_values_changed = 0;
  Buttons(true, true);
  Update();
  EXPECT_TRUE(title::free_look.flags & title::kNamedVarChanged);
  EXPECT_EQ(title::named_var_values_changed, 1);
}

TEST_F(CameraTest, RestingAndExtremeSticksStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y;
  };
  for (const Case& c :
       {Case{0, 0}, Case{1, 0}, Case{-1, -1}, Case{0.1f, 0.1f}, Case{nan, 0}, Case{nan, nan}}) {
    // The starting value lies far outside the unit circle, so an output left unwritten fails the
    // length check below.
    Point2 out{-7, -7};
    title::stick_dead_zone(out, c.x, c.y);
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y)) << c.x << "," << c.y;
    // The input (-1, -1) has length 1.41, so it must be pulled back onto the unit circle. The
    // small allowance is for rounding.
    EXPECT_LE(out.x * out.x + out.y * out.y, 1.0f + 1e-5f);
  }
  Point2 rest{-7, -7};
  title::stick_dead_zone(rest, 0, 0);
  EXPECT_EQ(rest.x, 0.0f);
  EXPECT_EQ(rest.y, 0.0f);

  // Resting pad: the camera does not move and stays finite.
  title::free_look.value = 1;
  Update();
  EXPECT_TRUE(title::mat4_is_finite(title::camera_matrix));
  EXPECT_LT(Moved(), 1e-4f);
  // Full deflection everywhere for many frames: still finite, rows still unit length.
  pad().sThumbLX = -32768;
  pad().sThumbLY = 32767;
  pad().sThumbRX = 32767;
  pad().sThumbRY = -32768;
  pad().bRightTrigger = 255;
  // Rotations pile up in one matrix over 300 frames, so rows that were not brought back to unit
  // length would drift visibly by the end.
  for (int i = 0; i < 300; ++i) Update();
  ASSERT_TRUE(title::mat4_is_finite(title::camera_matrix));
  for (int r = 0; r < 3; ++r) {
    const float* m = &title::camera_matrix.m[4 * r];
    EXPECT_NEAR(m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3], 1.0f, 1e-4f) << r;
  }
}

TEST_F(CameraTest, ZeroLengthRowsDropTheStep) {
  title::free_look.value = 1;
  // With all rows zero there is no direction to normalise or move along. Dividing by their length
  // would give NaN, so the matrix must come out unchanged.
  title::camera_matrix = Mat4{};
  pad().sThumbRX = 32767;
  Update();
  EXPECT_TRUE(title::mat4_is_finite(title::camera_matrix));
  for (float e : title::camera_matrix.m) EXPECT_EQ(e, 0.0f);
}

TEST_F(CameraTest, TranslationFollowsTheSignedSquareAndTheShoulders) {
  title::free_look.value = 1;
  // Starts each step from the fixed camera, so results can be compared as ratios. The matrix is
  // left as the step made it, which the direction check below relies on.
  auto step = [&](int16_t stick_x, uint16_t buttons) {
    title::camera_matrix = start_;
    pad().sThumbRX = stick_x;
    pad().wButtons = buttons;
    Update();
    return Moved();
  };
  const float full = step(32767, 0);
  EXPECT_NEAR(full, title::kWideHalfFactor * title::kFreeLookStep, 1e-4f);
  // Raw 20479 reads 0.625, which the dead zone turns into half of the full output.
  EXPECT_NEAR(step(20479, 0) / full, 0.25f, 1e-3f);
  // Pushing left moves the same distance the other way.
  EXPECT_NEAR(step(-32768, 0), full, 1e-4f);
  // A plain square would lose the sign and move right for both directions.
  EXPECT_LT(title::camera_matrix.m[12], start_.m[12]);
  // The right shoulder multiplies the step by kFreeLookStep, the same constant that sets the base
  // step, and the left one by kFreeLookBoost.
  EXPECT_NEAR(step(32767, k::kXInputRightShoulder) / full, title::kFreeLookStep, 1e-3f);
  EXPECT_NEAR(step(32767, k::kXInputLeftShoulder) / full, title::kFreeLookBoost, 1e-3f);
  // Triggers: half the trigger difference gives a quarter of the vertical step.
  pad().sThumbRX = 0;
  // The last step left the left shoulder held and the stick pushed, and both would change the
  // trigger-only distance.
  pad().wButtons = 0;
  title::camera_matrix = start_;
  pad().bRightTrigger = 255;
  Update();
  const float up_full = Moved();
  EXPECT_NEAR(up_full, title::kTextHalf * title::kFreeLookStep, 1e-4f);
  title::camera_matrix = start_;
  pad().bRightTrigger = 255;
  pad().bLeftTrigger = 128;  // difference 127 / 255, close to one half
  Update();
  // The difference is about 0.498, and its square, about 0.248, is the expected share of the full
  // vertical step.
  const float half = 127.0f / 255.0f;
  EXPECT_NEAR(Moved() / up_full, half * half, 1e-4f);
}

TEST_F(CameraTest, TheToggleFrameAlreadyFliesWithRbsBoost) {
  pad().sThumbRX = 32767;
  Buttons(true, true);
  Update();
  ASSERT_TRUE(title::free_look.value);
  // kFreeLookStep appears twice: once as the base step and once as the factor of the right
  // shoulder, which is held as part of the chord.
  EXPECT_NEAR(Moved(), title::kWideHalfFactor * title::kFreeLookStep * title::kFreeLookStep, 1e-3f);
}

TEST_F(CameraTest, ATiltedRolledCameraIsRolledBackByAtMostTheClampPerFrame) {
  // Forward tilted off the z axis, up rolled away from the world z reference by 0.3 rad.
  const title::Vec4 f{0, 0.6f, -0.8f, 0};
  const title::Vec4 v{0, 0.8f, 0.6f, 0};  // world z across f
  const title::Vec4 side{1, 0, 0, 0};     // the other axis across f
  const float roll = 0.3f;
  // v and side are unit length and at right angles, so u is unit length too and lies exactly roll
  // away from v.
  const title::Vec4 u{side.x * std::sin(roll), v.y * std::cos(roll), v.z * std::cos(roll), 0};
  Mat4 cam = start_;
  // right = up x forward, as the camera basis builds it.
  const float rows[3][4] = {{-std::cos(roll), std::sin(roll) * 0.8f, std::sin(roll) * 0.6f, 0},
                            {u.x, u.y, u.z, 0},
                            {f.x, f.y, f.z, 0}};
  // Only the three direction rows are replaced; the position stays that of the fixed camera.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) cam.m[4 * r + c] = rows[r][c];
  title::camera_matrix = cam;
  title::free_look.value = 1;
  auto angle = [&] {
    const float* up = &title::camera_matrix.m[4];
    // Rounding can lift the dot product just above 1, where acos returns NaN, so it is capped.
    return std::acos(std::fmin(1.0f, up[0] * v.x + up[1] * v.y + up[2] * v.z));
  };
  float before = angle();
  EXPECT_NEAR(before, roll, 1e-4f);
  for (int i = 0; i < 20; ++i) {
    Update();
    const float after = angle();
    EXPECT_LE(after, before + 1e-5f);
    // One frame may take off at most kTextKernC, with a little room for rounding, so the roll
    // eases out instead of snapping.
    EXPECT_GE(after, before - title::kTextKernC - 1e-4f);
    before = after;
  }
  EXPECT_LE(before, title::kRollTolerance + 1e-4f);
}

}  // namespace
