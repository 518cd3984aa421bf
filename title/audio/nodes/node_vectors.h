// The vector arithmetic of the node ops: four-float vectors {x, y, z, w}, dot products over x,
// y and z, lengths and directions from a reciprocal square root refined by Newton steps, and the
// change test of the listener geometry.
#pragma once

namespace title {

using NodeVec = float[4];

float node_dot3(const float a[4], const float b[4]);
void node_cross(const float a[4], const float b[4], float out[4]);
// 1/sqrt(d) refined by one Newton step; 0 unless kLengthMin < d < kLengthMax.
float node_rsqrt_in_range(float d);
// The scalar form: d from fused products, two Newton steps; 0 for d <= 0.
float vector_length_scalar(float x, float y, float z);
// The vector form: d x r, so 0 outside the open range of squared lengths.
float vector_length(const float v[4]);
// v x r x 1 on all four lanes: the zero vector outside the range.
void vector_direction(const float v[4], float out[4]);
// The listener geometry's normalise: the direction over x, y, z (w 0).
void vector_normalise(const float v[4], float out[4]);
// Whether a and b differ by more than kChangeTolerance in any of x, y, z.
bool vector_changed(const float a[4], const float b[4]);

}  // namespace title
