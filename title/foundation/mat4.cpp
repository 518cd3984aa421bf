/*
 * Implements 4x4 matrix arithmetic on sixteen floats stored row by row, so element (r, c) is m[4 *
 * r + c] and the translation occupies elements 12 to 14. Builders for cameras, projections and
 * rotations write plain matrices that mat4_multiply can chain, the first transform on the left. No
 * function keeps state or reports an error: degenerate input shows up as infinite or NaN elements,
 * which mat4_is_finite can detect.
 */
#include "foundation/mat4.h"

#include <cmath>

namespace title {

namespace {

Vec4 scale4(const Vec4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }

}  // namespace

float vec4_dot(const Vec4& a, const Vec4& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Vec4 mat4_row(const Mat4& m, int r) {
  return {m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2], m.m[4 * r + 3]};
}

void mat4_set_row(Mat4& m, int r, const Vec4& v) {
  m.m[4 * r] = v.x;
  m.m[4 * r + 1] = v.y;
  m.m[4 * r + 2] = v.z;
  m.m[4 * r + 3] = v.w;
}

void mat4_multiply(Mat4& out, const Mat4& a, const Mat4& b) {
  // The product is collected in a local because out may be a or b, whose elements are still needed
  // until the last sum is done.
  Mat4 r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
      r.m[4 * i + j] = s;
    }
  }
  out = r;
}

void mat4_copy(Mat4& out, const Mat4& in) { out = in; }

Mat4 mat4_identity() {
  Mat4 m{};
  // Elements 0, 5, 10 and 15 form the diagonal, and these are the multiples of 5 below 16.
  for (int i = 0; i < 16; ++i) m.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  return m;
}

void vec_transform_affine(Mat4& out, const Mat4& m, const Vec4& s) {
  const float f[3] = {s.x, s.y, s.z};
  Mat4 r = m;
  // Scaling rows rather than columns applies the scale before m: with s.x = 2, a point's x counts
  // double before m turns or moves it.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) r.m[4 * i + j] *= f[i];
  out = r;
}

void mat4_orthonormal_basis(Mat4& out, const Vec4& eye, const Vec4& forward, const Vec4& up) {
  // A zero forward vector divides by zero here. The w component counts towards the length, so a
  // direction should carry w = 0.
  const Vec4 f = scale4(forward, 1.0f / std::sqrt(vec4_dot(forward, forward)));
  // Takes out the part of up that lies along f. With up (0, 1, 0) and f (0, 0.6, 0.8), along is
  // 0.6 and u becomes (0, 0.64, -0.48), which normalises to (0, 0.8, -0.6); right is then (1, 0,
  // 0). If up is parallel to forward, nothing usable remains and the next division breaks down.
  const float along = vec4_dot(up, f);
  Vec4 u{up.x - f.x * along, up.y - f.y * along, up.z - f.z * along, up.w - f.w * along};
  u = scale4(u, 1.0f / std::sqrt(vec4_dot(u, u)));
  Vec4 r{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x, 0.0f};
  r = scale4(r, 1.0f / std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z));
  mat4_set_row(out, 0, r);
  mat4_set_row(out, 1, u);
  mat4_set_row(out, 2, f);
  // The eye is stored with its w, which must be 1 for the result to be an ordinary affine matrix.
  mat4_set_row(out, 3, eye);
}

void mat4_perspective_fov(Mat4& out, float fov_y, float aspect, float near_plane, float far_plane) {
  // fov_y is the full vertical angle in radians. At a right angle t is 1, so y_scale is 1, and an
  // aspect of 16/9 gives x_scale 0.5625.
  const float t = std::tan(fov_y * 0.5f);
  const float y_scale = 1.0f / t;
  const float x_scale = y_scale / aspect;
  // near_plane and far_plane must differ. With 1 and 101, q is 1.01 and element 14 is -1.01: view
  // z 1 gives 0, and view z 101 gives 101, which the divide by w = 101 turns into 1.
  const float q = far_plane / (far_plane - near_plane);
  for (float& e : out.m) e = 0.0f;
  out.m[0] = x_scale;
  out.m[5] = y_scale;
  out.m[10] = q;
  out.m[11] = 1.0f;
  out.m[14] = -near_plane * q;
}

Mat4 mat4_inverse_det(Mat4 in, Vec4& det) {
  // Cofactors of the transpose, then a refined reciprocal of the determinant.
  const float* m = in.m;
  float inv[16];
  // Each inv element is a signed 3x3 cofactor, already stored in transposed position, so dividing
  // by the determinant is all that remains.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

  // Expands the determinant along the first row, reusing the cofactors in the first column of inv.
  const float d = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  det = {d, d, d, d};
  float r = 1.0f / d;
  // One Newton step towards 1 / d: for d = 4 and a rough r of 0.24, it gives 0.24 + 0.24 * 0.04 =
  // 0.2496, and the second step gives 0.24999936.
  const float r1 = r + r * (1.0f - d * r);
  // With d = 0, r is infinite and d * r is NaN, so the refinement is dropped and the infinite r is
  // kept.
  if (!std::isnan(r1)) r = r1 + r1 * (1.0f - d * r1);

  Mat4 out{};
  for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * r;
  return out;
}

void mat4_inverse(Mat4& out, const Mat4& in) {
  // out is overwritten before in is read, so passing the same matrix for both would give the
  // identity.
  out = mat4_identity();
  Vec4 det{};
  const Mat4 result = mat4_inverse_det(in, det);
  for (int r = 0; r < 4; ++r) mat4_set_row(out, r, mat4_row(result, r));
}

void mat4_from_axis_angle(Mat4& out, const Vec4& axis, float angle) {
  // Cosine first, each in double precision from the single-precision angle; every element is one
  // fused multiply-add on the t term.
  const auto c = static_cast<float>(std::cos(static_cast<double>(angle)));
  const auto s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const float C = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  // The axis must have unit length for a pure rotation. A quarter turn about (0, 0, 1) has c = 0,
  // s = 1 and C = 1, up to rounding, so row 0 is (0, 1, 0) and the x axis turns to y.
  const float rows[16] = {std::fma(x * x, C, c),     std::fma(x * y, C, z * s),
                          std::fma(x * z, C, -(y * s)), 0.0f,
                          std::fma(x * y, C, -(z * s)), std::fma(y * y, C, c),
                          std::fma(y * z, C, x * s),    0.0f,
                          std::fma(x * z, C, y * s),    std::fma(y * z, C, -(x * s)),
                          std::fma(z * z, C, c),        0.0f,
                          0.0f,                    0.0f,
                          0.0f,                    1.0f};
  for (int i = 0; i < 16; ++i) out.m[i] = rows[i];
}

void mat4_from_angle(Mat4& out, float scale, const Vec4& angles, const Vec4& translation) {
  // Sine before cosine, for x, y and z in turn.
  const float sx = std::sin(angles.x), cx = std::cos(angles.x);
  const float sy = std::sin(angles.y), cy = std::cos(angles.y);
  const float sz = std::sin(angles.z), cz = std::cos(angles.z);
  const float S = scale;
  // The scale multiplies the three axis rows but not the translation. With scale 2 and a quarter
  // turn about z alone, rows 0 to 2 are about (0, 2, 0), (-2, 0, 0) and (0, 0, 2). The w of angles
  // and translation is ignored.
  const float rows[16] = {S * (cy * cz),
                          S * (cy * sz),
                          S * -sy,
                          S * 0.0f,
                          S * (sx * sy * cz - cx * sz),
                          S * (sx * sy * sz + cx * cz),
                          S * (sx * cy),
                          S * 0.0f,
                          S * (cx * sy * cz + sx * sz),
                          S * (cx * sy * sz - sx * cz),
                          S * (cx * cy),
                          S * 0.0f,
                          translation.x,
                          translation.y,
                          translation.z,
                          1.0f};
  for (int i = 0; i < 16; ++i) out.m[i] = rows[i];
}

void mat4_copy_with_translation(Mat4& out, const Mat4& m, const Vec4& v) {
  out = m;
  // The offset is added after m's own rotation and scale, so it is not turned or scaled by them.
  // v.w goes into element 15 and must be 0 to leave that at 1.
  out.m[12] += v.x;
  out.m[13] += v.y;
  out.m[14] += v.z;
  out.m[15] += v.w;
}

bool mat4_is_finite(const Mat4& m) {
  for (float e : m.m)
    if (!std::isfinite(e)) return false;
  return true;
}

}  // namespace title
