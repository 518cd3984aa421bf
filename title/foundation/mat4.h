// Row-vector matrix helpers of the views, the free camera and the objects' shapes: points are row
// vectors multiplied on the left (p' = p x M), row 3 is the translation, and a camera matrix holds
// its right, up and forward axes in rows 0..2 and its position in row 3.
#pragma once

#include "foundation/vector_types.h"

namespace title {

// out = a x b (the product applies a first). out may alias a or b.
void mat4_multiply(Mat4& out, const Mat4& a, const Mat4& b);
void mat4_copy(Mat4& out, const Mat4& in);
Mat4 mat4_identity();
// out = m with rows 0..2 scaled by s.x, s.y, s.z; the translation row stays (s.w is unused).
void vec_transform_affine(Mat4& out, const Mat4& m, const Vec4& s);
// Camera matrix at `eye` looking along `forward` with `up` as the up hint: forward normalised over
// four components, up made orthogonal to it and normalised, right = up x forward.
void mat4_orthonormal_basis(Mat4& out, const Vec4& eye, const Vec4& forward, const Vec4& up);
// Left-handed field-of-view projection: view z becomes clip w, depth maps near to 0, far to 1.
void mat4_perspective_fov(Mat4& out, float fov_y, float aspect, float near_plane, float far_plane);
// General inverse by cofactors; the determinant goes to all four lanes of `det`. A singular matrix
// gives infinite or NaN elements.
Mat4 mat4_inverse_det(Mat4 in, Vec4& det);
// out = inverse of in; out and in must differ.
void mat4_inverse(Mat4& out, const Mat4& in);
// Rotation for row vectors about (axis.x, axis.y, axis.z), not normalised.
void mat4_from_axis_angle(Mat4& out, const Vec4& axis, float angle);
// Rotation about x, then y, then z by (ax, ay, az) radians for row vectors, uniformly scaled by
// `scale`, then moved by `translation` (x, y, z): the shapes' three-angle turn.
void mat4_from_angle(Mat4& out, float scale, const Vec4& angles, const Vec4& translation);
// out = m with v (four components) added to its translation row.
void mat4_copy_with_translation(Mat4& out, const Mat4& m, const Vec4& v);
// Four-component dot product, and row r of a matrix read and written as a vector.
float vec4_dot(const Vec4& a, const Vec4& b);
Vec4 mat4_row(const Mat4& m, int r);
void mat4_set_row(Mat4& m, int r, const Vec4& v);
// True when all sixteen elements are finite.
bool mat4_is_finite(const Mat4& m);

}  // namespace title
