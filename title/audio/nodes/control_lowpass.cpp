// The control smoother: a first-order recursive filter whose coefficients follow its cutoff.
#include <cmath>

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

const uint8_t* ControlLowpassOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("input names no op"), nullptr;
  if (!param_valid(12)) return refuse("cutoff source past the op count"), nullptr;
  return data + 24;
}

bool ControlLowpassOp::instance_init(GraphInstance* instance) {
  // The coefficients start as a filter that passes nothing, so a first cutoff equal to the
  // initial copy still gives defined output.
  *state<ControlLowpassState>(instance) = {0.0f, 0.0f, 0.0f, 0.0f, kLowerBound};
  return true;
}

void ControlLowpassOp::control_frame(GraphInstance* instance) {
  ControlLowpassState* s = state<ControlLowpassState>(instance);
  const float f = read_param(instance, 12);
  if (f != s->last_cutoff) {
    const float period = kLowpassTimeUnit * (kLowpassFreqUnit * divider(instance));
    const float w = static_cast<float>(std::atan(static_cast<double>(kAngleFactor * period * f)));
    s->last_cutoff = f;
    const float a = (w - 1.0f) / (w + 1.0f);
    s->feedback = -a;
    s->gain = 0.5f * (a + 1.0f);
  }
  const float x = read_source(instance, 4);
  const float sum = s->last_input + x;
  const float y = std::fma(sum, s->gain, s->feedback * s->output);
  s->last_input = x;
  s->output = y;
}

float ControlLowpassOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  return state<ControlLowpassState>(instance)->output;
}

}  // namespace title
