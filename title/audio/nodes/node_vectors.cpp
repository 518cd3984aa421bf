/*
 * Supplies the lengths, directions and change test for geometry; the range-limited functions all
 * go through one reciprocal root, so they share its zero result outside the range.
 */
#include "audio/nodes/node_vectors.h"

#include <cmath>

#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

namespace {

// For d = 4 a guess of 0.6 moves to 0.468, nearer the true 0.5; an exact guess stays put.
float NewtonStep(float r, float d) { return r - (r * r * d - 1.0f) * (0.5f * r); }

}  // namespace

float node_dot3(const float a[4], const float b[4]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The products go to locals first, so out may be the same array as a or b.
void node_cross(const float a[4], const float b[4], float out[4]) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = 0.0f;
}

float node_rsqrt_in_range(float d) {
  // Written as a negated test so that NaN also gives 0.
  if (!(kLengthMin < d && d < kLengthMax)) return 0.0f;
  return NewtonStep(1.0f / std::sqrt(d), d);
}

float vector_length_scalar(float x, float y, float z) {
  const float d = std::fma(z, z, std::fma(x, x, y * y));
  if (!(d > 0.0f)) return 0.0f;
  float r = 1.0f / std::sqrt(d);
  r = NewtonStep(NewtonStep(r, d), d);
  if (r < 0.0f) r = 0.0f;
  return r * d;
}

float vector_length(const float v[4]) {
  const float d = node_dot3(v, v);
  return d * node_rsqrt_in_range(d);
}

void vector_direction(const float v[4], float out[4]) {
  const float r = node_rsqrt_in_range(node_dot3(v, v));
  for (int i = 0; i < 4; ++i) out[i] = v[i] * r * 1.0f;
}

void vector_normalise(const float v[4], float out[4]) {
  const float r = node_rsqrt_in_range(node_dot3(v, v));
  for (int i = 0; i < 3; ++i) out[i] = v[i] * r * 1.0f;
  out[3] = 0.0f;
}

bool vector_changed(const float a[4], const float b[4]) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(a[i] - b[i]) > kChangeTolerance) return true;
  }
  return false;
}

}  // namespace title
