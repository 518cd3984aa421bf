/*
 * Builds rigid frames from directions and carries points through them. Vectors pass through
 * four-float arrays because the length, normalise and cross routines work on those. A frame holds
 * x, y, z and origin as columns, so z and y are set first, then the frame is rebuilt, and points
 * are transformed after that.
 */
#include "audio/nodes/listener_geometry.h"

#include "audio/nodes/node_constants.h"
#include "audio/nodes/node_vectors.h"

namespace title {

using namespace nodes;

void listener_to_array(const AudioVec4& v, float out[4]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  out[3] = v.w;
}

AudioVec4 listener_from_array(const float v[4]) { return {v[0], v[1], v[2], v[3]}; }

AudioVec4 listener_direction_rule(const AudioVec4& v, const float fallback[4]) {
  float a[4];
  listener_to_array(v, a);
  a[3] = 0.0f;
  if (vector_length(a) == 0.0f) return listener_from_array(fallback);
  float n[4];
  vector_normalise(a, n);
  return listener_from_array(n);
}

AudioVec4 frame_column(const AudioTransform& f, int column) {
  return {f.r[0][column], f.r[1][column], f.r[2][column], 0.0f};
}

void frame_set_column(AudioTransform* f, int column, const AudioVec4& v) {
  f->r[0][column] = v.x;
  f->r[1][column] = v.y;
  f->r[2][column] = v.z;
}

// z is kept as given and y merely picks the plane: with z = (0, 0, 1) and y = (0, 2, 1), x comes
// out as (1, 0, 0) and y as (0, 1, 0).
void frame_rebuild(AudioTransform* f) {
  float y[4];
  float z[4];
  listener_to_array(frame_column(*f, 1), y);
  listener_to_array(frame_column(*f, 2), z);
  float c[4];
  float x[4];
  node_cross(y, z, c);
  vector_normalise(c, x);
  float new_y[4];
  node_cross(z, x, c);
  vector_normalise(c, new_y);
  frame_set_column(f, 0, listener_from_array(x));
  frame_set_column(f, 1, listener_from_array(new_y));
}

AudioVec4 frame_point(const AudioTransform& f, const AudioVec4& p) {
  AudioVec4 out;
  float* o[3] = {&out.x, &out.y, &out.z};
  for (int i = 0; i < 3; ++i) {
    *o[i] = f.r[i][0] * p.x + f.r[i][1] * p.y + f.r[i][2] * p.z + f.r[i][3] * 1.0f;
  }
  out.w = 0.0f;
  return out;
}

}  // namespace title
