// The rolloff gain: an inverse-distance curve with a reference point, an optional fade to a
// maximum distance and a ceiling.
#include <cmath>

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

const uint8_t* RolloffGainOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("x input names no op"), nullptr;
  for (uint32_t at = 12; at < 72; at += kParamInputBytes) {
    if (!param_valid(at)) return refuse("input past the op count"), nullptr;
  }
  return data + 72;
}

bool RolloffGainOp::instance_init(GraphInstance* instance) {
  *state<RolloffGainState>(instance) = {1.0f, kStampNever};
  return true;
}

float RolloffGainOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  RolloffGainState* s = state<RolloffGainState>(instance);
  if (!once_per_tick(&s->tick_stamp)) return s->result;
  float x = read_source(instance, 4);
  const float p1 = read_param(instance, 12);
  const float p2 = read_param(instance, 24);
  const float p3 = read_param(instance, 36);
  const float p4 = read_param(instance, 48);
  const float p5 = read_param(instance, 60);
  // Inside the reference point the gain is the reference gain: below it the curve would turn
  // negative or infinite for a rolloff above 1.
  if (x < p4) x = p4;
  const float d = x - p4;
  const float i = 1.0f / p4;
  const float di = d * i;
  const float q = static_cast<float>(static_cast<double>(di) * p1);
  float g;
  if (q == kLowerBound) {
    g = kUnset;
  } else {
    const float r = std::fma(di, p1, 1.0f);
    g = p3 / r;
  }
  float result = g;
  if (p5 < kUnset) {
    if (p4 < x && x < p5) {
      const float u = (x - p4) / (p5 - p4);
      const float rmax = std::fma((p5 - p4) * i, p1, 1.0f);
      result = std::fma(-u, 1.0f / rmax, g);
    } else if (x > p5) {
      result = 0.0f;
    }
  }
  if (result > p2) result = p2;
  if (!(result >= 0.0f)) result = 0.0f;
  s->result = result;
  return result;
}

}  // namespace title
