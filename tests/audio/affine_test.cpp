/*
 * Checks the 3x4 audio transforms by properties that hold for any rotation and translation, such
 * as a product with the inverse being the identity. Most cases start from one fixed rigid
 * transform, so rotation and translation are both in play.
 */
#include "audio/graph/affine.h"

#include <gtest/gtest.h>

namespace title {
namespace {

// Column 3 holds the translation, so the identity has ones at i == j and zeros there as well. The
// tolerance absorbs float rounding in the products.
void ExpectIdentity(const AudioTransform& m, const char* what) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(m.r[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << what << " [" << i << "][" << j << "]";
    }
  }
}

// A rigid transform: rotations about all three axes, then a translation.
AudioTransform Rigid() {
  AudioTransform m, r;
  audio_mat_rotation_x(&m, 0.3);
  audio_mat_rotation_y(&r, -1.1);
  audio_mat_multiply_inplace(&m, r);
  audio_mat_rotation_z(&r, 2.0);
  // Here m is both the result and the left operand, so the multiply must not overwrite elements it
  // still has to read.
  audio_mat_multiply(&m, m, r);
  audio_mat_translate(&m, AudioVec4{4.0f, -2.0f, 0.5f, 9.0f});
  return m;
}

TEST(Affine, ARigidTransformTimesItsInverseIsTheIdentity) {
  const AudioTransform m = Rigid();
  AudioTransform inverse, product;
  audio_mat_rigid_inverse(&inverse, m);
  audio_mat_multiply(&product, m, inverse);
  ExpectIdentity(product, "M x inverse");
  audio_mat_multiply(&product, inverse, m);
  ExpectIdentity(product, "inverse x M");
  AudioTransform same = m;
  // The inverse translation depends on the rotation and the old translation; writing either too
  // early would spoil column 3, which is what gets compared.
  audio_mat_rigid_inverse(&same, same);  // in place
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(same.r[i][3], inverse.r[i][3]);
}

TEST(Affine, RotationsByPlusAndMinusAngleCancel) {
  using Builder = void (*)(AudioTransform*, double);
  for (Builder rotation : {&audio_mat_rotation_x, &audio_mat_rotation_y, &audio_mat_rotation_z}) {
    AudioTransform a, b, product;
    rotation(&a, 0.7);
    rotation(&b, -0.7);
    audio_mat_multiply(&product, a, b);
    ExpectIdentity(product, "+a then -a");
    rotation(&a, 0.0);
    ExpectIdentity(a, "angle 0");
  }
}

TEST(Affine, TranslationsScalesAndDirections) {
  const AudioTransform m = Rigid();
  AudioTransform moved;
  const AudioVec4 v{1.0f, 2.0f, 3.0f, 0.0f};
  // The w of 5 must add nothing: with x, y and z at 0 the translation is copied exactly.
  audio_mat_translate_to(&moved, m, AudioVec4{0, 0, 0, 5.0f});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(moved.r[i][3], m.r[i][3]) << "v = 0 copies";
  audio_mat_translate_to(&moved, m, v);
  audio_mat_translate_neg(&moved, v);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(moved.r[i][3], m.r[i][3], 1e-5f) << "and back";

  AudioVec4 d;
  // A zero direction stays zero although m has a translation, so only the rotation part is
  // applied.
  audio_vec_transform3(&d, m, AudioVec4{0.0f, 0.0f, 0.0f, 7.0f});
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.w, 0.0f) << "translation and w ignored";
  audio_vec_transform3(&d, m, v);
  // The squared length of (1, 2, 3) is 1 + 4 + 9 = 14.
  EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 14.0f, 1e-4f) << "a rotation keeps the length";

  AudioTransform scaled;
  const float s = 2.0f;
  audio_mat_scale_translation_s_to(&scaled, m, &s);
  audio_mat_scale_translation(&moved, AudioVec4{2.0f, 2.0f, 2.0f, 0.0f});
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(scaled.r[i][3], 2.0f * m.r[i][3]);
    EXPECT_EQ(scaled.r[i][0], m.r[i][0]) << "rotation unchanged";
  }
  // The earlier rotation in the target is replaced by ones on the diagonal, while the translation
  // comes from m.
  audio_mat_translation_only(&scaled, m);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(scaled.r[i][i], 1.0f);
    EXPECT_EQ(scaled.r[i][3], m.r[i][3]);
  }
}

}  // namespace
}  // namespace title
