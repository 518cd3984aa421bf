// The spring follower: a damped spring chasing its target once per control frame.
#include <cmath>

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

const uint8_t* SpringFollowerOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("target input names no op"), nullptr;
  if (!param_valid(12) || !param_valid(24)) return refuse("input past the op count"), nullptr;
  return data + 36;
}

bool SpringFollowerOp::instance_init(GraphInstance* instance) {
  *state<SpringState>(instance) = {0.0f, 0.0f};
  return true;
}

void SpringFollowerOp::control_frame(GraphInstance* instance) {
  SpringState* s = state<SpringState>(instance);
  const float period = divider(instance) * kSpringTimeUnit;
  const float target = read_source(instance, 4);
  const float stiffness = read_param(instance, 12);
  // The product with stiffness is formed in double and narrowed once. The two tests below keep k
  // between 0 and kRateCeiling; at 0 the target no longer pulls and the spring only coasts down.
  float k = static_cast<float>(static_cast<double>(period * kSpringRateUnit) * stiffness);
  if (k < 0.0f) k = 0.0f;
  if (kRateCeiling - k < 0.0f) k = kRateCeiling;
  float c = read_param(instance, 24);
  if (c < 0.0f) c = 0.0f;
  // c = 0: an infinite reciprocal and a damping of 0, so the spring stands still.
  const float reciprocal = 1.0f / c;
  // Damping is exp(-1/c), so a larger c keeps more of the velocity: c = 1 keeps about 0.37 per
  // frame, c = 10 about 0.90.
  const float damp = static_cast<float>(std::exp(-static_cast<double>(reciprocal)));
  const float a = target - s->position;
  // The pull is added to the old velocity before damping, and the position then moves by the new
  // velocity. From rest at 0 with target 1, k = 0.5 and c = 1, velocity and position both become
  // about 0.18.
  const float v = damp * std::fma(a, k, s->velocity);
  s->velocity = v;
  s->position = s->position + v;
}

float SpringFollowerOp::value(GraphInstance* instance, uint32_t output) const {
  const SpringState* s = state<SpringState>(instance);
  switch (output) {
    case 0: return s->position;
    case 1: return s->velocity;
    default: return undefined_output(output);
  }
}

}  // namespace title
