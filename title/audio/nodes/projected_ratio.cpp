// The projected ratio: s / (s + p), p the relative velocity A - B projected on the line C - D
// and limited to [-s, s] (a Doppler ratio), with its log in octaves. Both outputs are limited
// to their ranges when they are computed, so every read hands out a limited value.
#include <cmath>

#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "audio/nodes/node_vectors.h"

namespace title {

using namespace nodes;

namespace {

constexpr uint32_t kSpeed = 4;
constexpr uint32_t kVectors = 16;  // A, B, C, D

// A value that is not a number (a speed of 0 gives 0 / 0) falls to the low end: the outputs stay
// finite whatever the inputs.
float Limit(float v, float low, float high) {
  if (!(v >= low)) return low;
  if (v > high) return high;
  return v;
}

}  // namespace

const uint8_t* ProjectedRatioOp::load(const uint8_t* data) {
  load_base(data);
  if (!param_valid(kSpeed)) return refuse("input past the op count"), nullptr;
  for (uint32_t i = 0; i < 4; ++i) {
    if (!index_valid(word_at(kVectors + 4 * i))) return refuse("vector input names no op"), nullptr;
  }
  return data + 32;
}

const char* ProjectedRatioOp::link_fault() const {
  for (uint32_t i = 0; i < 4; ++i) {
    if (const char* fault = vector_link(word_at(kVectors + 4 * i))) return fault;
  }
  return nullptr;
}

bool ProjectedRatioOp::instance_init(GraphInstance* instance) {
  *state<ProjectedRatioState>(instance) = {1.0f, 0.0f, {0.0f, 0.0f, 0.0f}, kStampNever};
  return true;
}

void ProjectedRatioOp::control_frame(GraphInstance* instance) {
  ProjectedRatioState* s = state<ProjectedRatioState>(instance);
  alignas(16) float v[4][4];
  for (uint32_t i = 0; i < 4; ++i) read_vector(instance, word_at(kVectors + 4 * i), v[i]);
  const float speed = read_param(instance, kSpeed);
  float g[4];
  float h[4];
  for (int i = 0; i < 4; ++i) {
    g[i] = v[0][i] - v[1][i];
    h[i] = v[2][i] - v[3][i];
  }
  const float length = vector_length(g);
  float ng[4];
  float nh[4];
  vector_direction(g, ng);
  vector_direction(h, nh);
  float p = length * node_dot3(ng, nh);
  if (p + speed < 0.0f) p = -speed;
  if (speed - p < 0.0f) p = speed;
  const float ratio = speed / (p + speed);
  const float log_ratio =
      static_cast<float>(std::log(static_cast<double>(ratio))) * kLogScale;
  s->ratio = Limit(ratio, kRatioLow, kRatioHigh);
  s->log_ratio = Limit(log_ratio, kLogRatioLow, kLogRatioHigh);
}

float ProjectedRatioOp::value(GraphInstance* instance, uint32_t output) const {
  const ProjectedRatioState* s = state<ProjectedRatioState>(instance);
  switch (output) {
    case 0: return s->log_ratio;
    case 1: return s->ratio;
    default: return undefined_output(output);
  }
}

void ProjectedRatioOp::vector_value(uint8_t* inline_area, float* out) const {
  const ProjectedRatioState* s = state_in<ProjectedRatioState>(inline_area);
  vector_out(out, s->aux[0], s->aux[1], s->aux[2], 0.0f);
}

}  // namespace title
