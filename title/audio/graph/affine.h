// 3-D transforms for positioning sound: three rows (r_i0, r_i1, r_i2, t_i) map p to
// p'_i = r_i0 x + r_i1 y + r_i2 z + t_i. Every operation reads its inputs before it writes, so
// an output may be an input.
#pragma once

namespace title {

struct alignas(16) AudioVec4 {
  float x, y, z, w;
};

struct alignas(16) AudioTransform {
  float r[3][4];
};

void audio_mat_identity(AudioTransform* out);
// Identity rotation, m's translation.
void audio_mat_translation_only(AudioTransform* out, const AudioTransform& m);
// Moves a point by v first, then applies m: t_i += r_i . v.
void audio_mat_translate(AudioTransform* m, AudioVec4 v);
void audio_mat_translate_to(AudioTransform* out, const AudioTransform& m, AudioVec4 v);
void audio_mat_translate_neg(AudioTransform* m, AudioVec4 v);
void audio_mat_translate_neg_to(AudioTransform* out, const AudioTransform& m, AudioVec4 v);
// t_i *= v_i (the rotation part is scaled by the unit vector: unchanged).
void audio_mat_scale_translation(AudioTransform* m, AudioVec4 v);
void audio_mat_scale_translation_to(AudioTransform* out, const AudioTransform& m, AudioVec4 v);
void audio_mat_scale_translation_s(AudioTransform* m, const float* s);
void audio_mat_scale_translation_s_to(AudioTransform* out, const AudioTransform& m,
                                      const float* s);
// out := a composed with b (b applied first).
void audio_mat_multiply(AudioTransform* out, const AudioTransform& a, const AudioTransform& b);
void audio_mat_multiply_inplace(AudioTransform* m, const AudioTransform& b);
// The inverse of a rigid transform: R transposed, t' = -(R transposed) t.
void audio_mat_rigid_inverse(AudioTransform* out, const AudioTransform& m);
// The direction v rotated by m (translation ignored), w = 0.
void audio_vec_transform3(AudioVec4* out, const AudioTransform& m, AudioVec4 v);
void audio_mat_rotation_x(AudioTransform* out, double angle);
void audio_mat_rotation_y(AudioTransform* out, double angle);
void audio_mat_rotation_z(AudioTransform* out, double angle);

}  // namespace title
