#include "render/view/camera.h"

#include <cmath>

#include "render/device/render_constants.h"
#include "foundation/mat4.h"
#include "render/view/views.h"

namespace title {

uint8_t free_look_toggle_latch = 0;

namespace {

// Sign-preserving square: half deflection gives a quarter of the full value.
float sq(float v) { return v * std::fabs(v); }

Vec4 add_scaled(const Vec4& a, const Vec4& b, float s) {
  return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s};
}

bool vec_is_finite(const Vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

void free_look_step(const PadInputs& pad) {
  // 1. The camera as it was at the start of the frame.
  const Vec4 r = mat4_row(camera_matrix, 0);
  const Vec4 u = mat4_row(camera_matrix, 1);
  const Vec4 f = mat4_row(camera_matrix, 2);
  const Vec4 p = mat4_row(camera_matrix, 3);

  // 2. Inputs, in reading order.
  const float ly = pad.value[kPadLeftStickY];
  const float lx = pad.value[kPadLeftStickX];
  Point2 left{};
  stick_dead_zone(left, lx, ly);
  const float ry = pad.value[kPadRightStickY];
  const float rx = pad.value[kPadRightStickX];
  Point2 right{};
  stick_dead_zone(right, rx, ry);
  const float left_trigger = pad.value[kPadLeftTrigger];
  const float right_trigger = pad.value[kPadRightTrigger];
  const bool lb = pad.value[kPadLeftShoulder] > kTextHalf;
  const bool rb = pad.value[kPadRightShoulder] > kTextHalf;

  // 3. Step size.
  const float s =
      (rb ? kFreeLookStep : kLevelHigh) * (lb ? kFreeLookBoost : kLevelHigh) * kFreeLookStep;

  // 4. Translation along the old axes.
  Vec4 moved = add_scaled(p, r, sq(right.x) * kWideHalfFactor * s);
  moved = add_scaled(moved, f, -(sq(right.y) * kWideHalfFactor * s));
  moved = add_scaled(moved, u, sq(right_trigger - left_trigger) * kTextHalf * s);

  // 5. Rotation angles.
  const float g = lb ? kTextRaise : kLevelHigh;
  const float pitch = -(kTextKernC * sq(left.y) * g);
  const float yaw = kTextKernC * sq(left.x) * g;

  // 6. Pitch and yaw about the old axes.
  Mat4 pitch_m{}, yaw_m{};
  mat4_from_axis_angle(pitch_m, r, pitch);
  mat4_from_axis_angle(yaw_m, u, yaw);
  Mat4 basis{};
  mat4_set_row(basis, 0, r);
  mat4_set_row(basis, 1, u);
  mat4_set_row(basis, 2, f);
  mat4_set_row(basis, 3, {kLevelLow, kLevelLow, kLevelLow, kLevelHigh});
  Mat4 turned{};
  mat4_multiply(turned, basis, yaw_m);
  mat4_multiply(turned, turned, pitch_m);

  // 7. Roll back toward the world z axis.
  {
    const Vec4 fwd = mat4_row(turned, 2);
    const Vec4 up = mat4_row(turned, 1);
    const Vec4 rt = mat4_row(turned, 0);
    const Vec4 w{kLevelLow, kLevelLow, kLevelHigh, kLevelLow};
    Vec4 v = add_scaled(w, fwd, -vec4_dot(fwd, w));
    const float inv = kLevelHigh / std::sqrt(vec4_dot(v, v));
    v = {v.x * inv, v.y * inv, v.z * inv, v.w * inv};
    const float d = vec4_dot(up, v);
    float clamped = d;
    if (d <= kEdgeLow) clamped = kNormalFactor;
    if (d >= kLevelHigh) clamped = kBloomExpA;
    const float theta = std::acos(clamped);
    // A forward along world z leaves V undefined (NaN): the comparison fails and nothing rolls.
    if (theta > kRollTolerance) {
      const float side = vec4_dot(rt, v);
      const float sigma = side > kLevelLow ? -1.0f : (side < kLevelLow ? 1.0f : 0.0f);
      const float a = sigma * theta;
      float step = a;
      if (a <= kRollStepMin) step = kRollStepMinValue;
      if (a >= kTextKernC) step = kRollStepMaxValue;
      Mat4 roll{};
      mat4_from_axis_angle(roll, fwd, step);
      mat4_multiply(turned, turned, roll);
    }
  }

  // 8. Normalised rows and the new position. A zero-length or non-finite row would leave NaN in the
  // camera for good, so such a step is dropped and the camera stays as it was.
  Mat4 next = camera_matrix;
  for (int i = 0; i < 3; ++i) {
    const Vec4 a = mat4_row(turned, i);
    const float len = std::sqrt(vec4_dot(a, a));
    if (!(len > kLevelLow) || !vec_is_finite(a)) return;
    const float inv = kLevelHigh / len;
    const Vec4 n{a.x * inv, a.y * inv, a.z * inv, a.w * inv};
    if (!vec_is_finite(n)) return;
    mat4_set_row(next, i, n);
  }
  if (!vec_is_finite(moved)) return;
  mat4_set_row(next, 3, moved);
  camera_matrix = next;
}

}  // namespace

void stick_dead_zone(Point2& out, float x, float y) {
  const float m2 = x * x + y * y;
  const float m = std::sqrt(m2);
  const float inv = kLevelHigh / m;
  float mag = m;
  if (m2 == kLevelLow) mag = kCoreExtension;
  if (m - kLevelHigh >= kLevelLow) mag = kBloomExpA;
  if (mag >= kTextRaise) {
    const float k = kDeadZoneScale * (mag - kTextRaise);
    out.x = x * inv * k;
    out.y = y * inv * k;
  } else {
    out.x = kLevelLow;
    out.y = kLevelLow;
  }
}

void camera_update(const PadInputs* first_pad) {
  if (first_pad == nullptr) return;  // no pads before input_init
  const PadInputs& pad = *first_pad;

  bool chord = false;
  if (pad.value[kPadBack] > kTextHalf) {
    chord = pad.value[kPadRightShoulder] > kTextHalf;
  }
  if (chord) {
    if (free_look_toggle_latch == 0) {
      free_look.value = free_look.value != 0 ? 0 : 1;
      free_look.flags |= kNamedVarChanged;
      named_var_values_changed = 1;
      free_look_toggle_latch = 1;
    }
  } else {
    free_look_toggle_latch = 0;
  }

  if (free_look.value == 0) return;
  free_look_step(pad);
}

}  // namespace title
