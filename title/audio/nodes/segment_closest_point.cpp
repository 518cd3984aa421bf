// The closest point of the segment A-B to C: C - A projected on B - A, limited to the segment.
#include <algorithm>
#include <cmath>

#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "audio/nodes/node_vectors.h"

namespace title {

using namespace nodes;

const uint8_t* SegmentClosestPointOp::load(const uint8_t* data) {
  load_base(data);
  // The words at 4, 8 and 12 are op indices for A, B and C. A bad one makes load return null;
  // otherwise it returns the end of the 16-byte record.
  for (uint32_t at : {4u, 8u, 12u}) {
    if (!index_valid(word_at(at))) return refuse("vector input names no op"), nullptr;
  }
  return data + 16;
}

const char* SegmentClosestPointOp::link_fault() const {
  for (uint32_t at : {4u, 8u, 12u}) {
    if (const char* fault = vector_link(word_at(at))) return fault;
  }
  return nullptr;
}

bool SegmentClosestPointOp::instance_init(GraphInstance* instance) {
  *state<SegmentPointState>(instance) = {{0.0f, 0.0f, 0.0f, 0.0f}};
  return true;
}

void SegmentClosestPointOp::control_frame(GraphInstance* instance) {
  alignas(16) float a[4];
  alignas(16) float b[4];
  alignas(16) float c[4];
  read_vector(instance, word_at(4), a);
  read_vector(instance, word_at(8), b);
  read_vector(instance, word_at(12), c);
  float u[4];
  float v[4];
  for (int i = 0; i < 4; ++i) {
    u[i] = b[i] - a[i];
    v[i] = c[i] - a[i];
  }
  float nu[4];
  float nv[4];
  vector_direction(u, nu);
  vector_direction(v, nv);
  const float lv = vector_length(v);
  const float lu = vector_length(u);
  const float abs_lu = std::fabs(lu);
  // When A and B coincide, lu is 0 and q becomes 0 instead of an infinite reciprocal. Then t is 0
  // and the result is A.
  const float q = kLengthMin < abs_lu && abs_lu < kLengthMax ? 1.0f / lu : 0.0f;
  // The cosine times C's distance from A is the projection in units of length, and q turns it into
  // a fraction of the segment. With A at the origin, B = (4, 0, 0) and C = (1, 3, 0), it is 1 *
  // 0.25, so the point is (1, 0, 0).
  float t = node_dot3(nv, nu) * lv * q;
  t = std::min(std::max(t, 0.0f), 1.0f);
  SegmentPointState* s = state<SegmentPointState>(instance);
  // The fourth lane is blended by the same t, although the dot product takes only three.
  for (int i = 0; i < 4; ++i) s->v[i] = a[i] + t * u[i];
}

float SegmentClosestPointOp::value(GraphInstance* instance, uint32_t output) const {
  const SegmentPointState* s = state<SegmentPointState>(instance);
  switch (output) {
    // Output 0 is the length of the stored point itself, not its distance to C.
    case 0: return vector_length(s->v);
    case 1: case 2: case 3: return s->v[output - 1];
    default: return undefined_output(output);
  }
}

void SegmentClosestPointOp::vector_value(uint8_t* inline_area, float* out) const {
  const SegmentPointState* s = state_in<SegmentPointState>(inline_area);
  vector_out(out, s->v[0], s->v[1], s->v[2], s->v[3]);
}

}  // namespace title
