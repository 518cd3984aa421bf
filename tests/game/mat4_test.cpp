// The matrix helpers as the world objects use them: row-vector products that may write over an
// operand, rotations about an unnormalised axis, and orthonormal frames.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/random.h"
#include "foundation/mat4.h"

namespace {

using title::Mat4;
using title::Vec4;

Mat4 Sample(float base) {
  Mat4 m;
  for (int i = 0; i < 16; ++i) {
    m.m[i] = base + static_cast<float>(i) * 0.5f - (i % 3 == 0 ? 3.0f : 0.0f);
  }
  return m;
}

void ExpectSame(const Mat4& a, const Mat4& b) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], b.m[i]) << "element " << i;
}

TEST(Mat4Helpers, ProductMayWriteOverEitherOperand) {
  const Mat4 a = Sample(1.0f);
  const Mat4 b = Sample(-2.0f);
  Mat4 separate;
  title::mat4_multiply(separate, a, b);
  // Row 0 of a times column 0 of b, by hand.
  float r0c0 = 0.0f;
  for (int k = 0; k < 4; ++k) r0c0 += a.m[k] * b.m[4 * k];
  EXPECT_FLOAT_EQ(separate.m[0], r0c0);

  Mat4 over_a = a;
  title::mat4_multiply(over_a, over_a, b);
  ExpectSame(over_a, separate);
  Mat4 over_b = b;
  title::mat4_multiply(over_b, a, over_b);
  ExpectSame(over_b, separate);
}

TEST(Mat4Helpers, ScaleAndTranslationTouchTheirRowsOnly) {
  const Mat4 m = Sample(3.0f);
  Mat4 out;
  title::vec_transform_affine(out, m, {2.0f, 1.0f, 1.0f, 7.0f});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], i < 4 ? 2.0f * m.m[i] : m.m[i]) << i;

  Mat4 moved = title::mat4_identity();
  moved.m[12] = 5.0f;
  moved.m[13] = -1.0f;
  title::mat4_copy_with_translation(moved, moved, {1.0f, 2.0f, 0.0f, 0.0f});
  EXPECT_EQ(moved.m[12], 6.0f);
  EXPECT_EQ(moved.m[13], 1.0f);
  EXPECT_EQ(moved.m[14], 0.0f);
  EXPECT_EQ(moved.m[15], 1.0f);  // added to, not replaced
}

TEST(Mat4Helpers, AQuarterTurnAboutZMapsXToY) {
  Mat4 r;
  title::mat4_from_axis_angle(r, {0.0f, 0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);
  Vec4 p;
  title::vec4_transform_mat4(p, {1.0f, 0.0f, 0.0f, 1.0f}, r);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  EXPECT_NEAR(p.z, 0.0f, 1e-6f);
  EXPECT_EQ(p.w, 1.0f);

  Mat4 none;
  title::mat4_from_axis_angle(none, {3.0f, -1.0f, 2.0f, 0.0f}, 0.0f);
  ExpectSame(none, title::mat4_identity());

  // The axis is used as given: length 2 is no rotation (row 0 is no unit vector).
  Mat4 stretched;
  title::mat4_from_axis_angle(stretched, {0.0f, 0.0f, 2.0f, 0.0f}, 1.0f);
  const float row2 = stretched.m[10];
  EXPECT_GT(std::fabs(row2 - 1.0f), 0.5f);
}

TEST(Mat4Helpers, BasisDropsUpsForwardPartAndNormalises) {
  const Vec4 position{4.0f, 5.0f, 6.0f, 1.0f};
  const Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  Mat4 plain, skewed;
  title::mat4_orthonormal_basis(plain, position, forward, {0.0f, 1.0f, 0.0f, 0.0f});
  title::mat4_orthonormal_basis(skewed, position, forward, {0.0f, 2.0f, 5.0f, 0.0f});
  Mat4 expected = title::mat4_identity();
  expected.m[12] = 4.0f, expected.m[13] = 5.0f, expected.m[14] = 6.0f;
  ExpectSame(plain, expected);
  ExpectSame(skewed, expected);
}

}  // namespace
