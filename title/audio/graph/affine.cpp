/*
 * Builds and combines 3x4 transforms: the rotation or scale sits in columns 0 to 2, the
 * translation in column 3, and a last row of 0 0 0 1 is implied. Points are columns on the right,
 * so the right-hand operand of a product applies first. Inputs are read into locals before the
 * output is written, so the output may be the same object as an input, which the in-place variants
 * rely on.
 */
#include "audio/graph/affine.h"

#include <cmath>

namespace title {

namespace {

void Rows(AudioTransform* out, const float (&rows)[3][4]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) out->r[i][j] = rows[i][j];
  }
}

// Moves along m's own axes, as m times a translation: with a first row of 2 0 0 5, an x of 3 gives
// 2 * 3 + 5 = 11.
AudioTransform Translated(const AudioTransform& m, float x, float y, float z) {
  AudioTransform out = m;
  for (int i = 0; i < 3; ++i) {
    // The offset is a point: its homogeneous weight 1 carries m's own translation through.
    out.r[i][3] = m.r[i][0] * x + m.r[i][1] * y + m.r[i][2] * z + m.r[i][3];
  }
  return out;
}

}  // namespace

void audio_mat_identity(AudioTransform* out) {
  Rows(out, {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}});
}

void audio_mat_translation_only(AudioTransform* out, const AudioTransform& m) {
  // Saved first because audio_mat_identity overwrites out, which may be m itself.
  const float t[3] = {m.r[0][3], m.r[1][3], m.r[2][3]};
  audio_mat_identity(out);
  for (int i = 0; i < 3; ++i) out->r[i][3] = t[i];
}

void audio_mat_translate(AudioTransform* m, AudioVec4 v) { *m = Translated(*m, v.x, v.y, v.z); }
void audio_mat_translate_to(AudioTransform* out, const AudioTransform& m, AudioVec4 v) {
  *out = Translated(m, v.x, v.y, v.z);
}
void audio_mat_translate_neg(AudioTransform* m, AudioVec4 v) {
  *m = Translated(*m, -v.x, -v.y, -v.z);
}
void audio_mat_translate_neg_to(AudioTransform* out, const AudioTransform& m, AudioVec4 v) {
  *out = Translated(m, -v.x, -v.y, -v.z);
}

void audio_mat_scale_translation(AudioTransform* m, AudioVec4 v) {
  audio_mat_scale_translation_to(m, *m, v);
}
void audio_mat_scale_translation_to(AudioTransform* out, const AudioTransform& m, AudioVec4 v) {
  const float s[3] = {v.x, v.y, v.z};
  AudioTransform r = m;
  for (int i = 0; i < 3; ++i) r.r[i][3] = m.r[i][3] * s[i];
  *out = r;
}
void audio_mat_scale_translation_s(AudioTransform* m, const float* s) {
  audio_mat_scale_translation_s_to(m, *m, s);
}
void audio_mat_scale_translation_s_to(AudioTransform* out, const AudioTransform& m,
                                      const float* s) {
  const float k = *s;
  AudioTransform r = m;
  for (int i = 0; i < 3; ++i) r.r[i][3] = m.r[i][3] * k;
  *out = r;
}

void audio_mat_multiply(AudioTransform* out, const AudioTransform& a, const AudioTransform& b) {
  AudioTransform r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r.r[i][j] = a.r[i][0] * b.r[0][j] + a.r[i][1] * b.r[1][j] + a.r[i][2] * b.r[2][j];
    }
    r.r[i][3] = a.r[i][0] * b.r[0][3] + a.r[i][1] * b.r[1][3] + a.r[i][2] * b.r[2][3] +
                a.r[i][3];  // b's translation moves as a point, weight 1
  }
  *out = r;
}

void audio_mat_multiply_inplace(AudioTransform* m, const AudioTransform& b) {
  audio_mat_multiply(m, *m, b);
}

// Transposes the 3x3 part and turns the negated translation by it, which inverts m only if that
// part is orthonormal: a scale of 2 would stay 2, not become 0.5. For audio_mat_rotation_z of a
// quarter turn with translation (5, 0, 0), the new translation is (0, -5, 0).
void audio_mat_rigid_inverse(AudioTransform* out, const AudioTransform& m) {
  AudioTransform r;
  const float u[3] = {-m.r[0][3], -m.r[1][3], -m.r[2][3]};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) r.r[j][i] = m.r[i][j];
    r.r[j][3] = m.r[0][j] * u[0] + m.r[1][j] * u[1] + m.r[2][j] * u[2];
  }
  *out = r;
}

// Column 3 and v.w are not read, so this suits directions; a point would lose its translation.
void audio_vec_transform3(AudioVec4* out, const AudioTransform& m, AudioVec4 v) {
  AudioVec4 r;
  r.x = m.r[0][0] * v.x + m.r[0][1] * v.y + m.r[0][2] * v.z;
  r.y = m.r[1][0] * v.x + m.r[1][1] * v.y + m.r[1][2] * v.z;
  r.z = m.r[2][0] * v.x + m.r[2][1] * v.y + m.r[2][2] * v.z;
  r.w = 0.0f;
  *out = r;
}

// The angle is in radians; a quarter turn takes +y to -z.
void audio_mat_rotation_x(AudioTransform* out, double angle) {
  const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
  Rows(out, {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, c, s, 0.0f}, {0.0f, -s, c, 0.0f}});
}

// A quarter turn takes +x to -z.
void audio_mat_rotation_y(AudioTransform* out, double angle) {
  const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
  Rows(out, {{c, 0.0f, s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {-s, 0.0f, c, 0.0f}});
}

// A quarter turn takes +x to -y.
void audio_mat_rotation_z(AudioTransform* out, double angle) {
  const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
  Rows(out, {{c, s, 0.0f, 0.0f}, {-s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}});
}

}  // namespace title
