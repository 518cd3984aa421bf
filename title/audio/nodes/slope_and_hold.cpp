// Slope (the change of a source since the previous control frame) and sample-and-hold (the
// source's value as it was at the last command 0).
#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

const uint8_t* SlopeOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("source names no op"), nullptr;
  return data + 12;
}

bool SlopeOp::instance_init(GraphInstance* instance) {
  *state<SlopeState>(instance) = {0.0f, 0.0f};
  return true;
}

// Instance state starts at 0, so the first frame reports the source's whole value as its change. A
// source that reads 0.2 and then 0.5 gives differences of 0.2 and 0.3 before scaling.
void SlopeOp::control_frame(GraphInstance* instance) {
  SlopeState* s = state<SlopeState>(instance);
  const float x = read_source(instance, 4);
  const float d = x - s->previous;
  // Must follow the subtraction; stored earlier, it would make every difference 0.
  s->previous = x;
  s->slope = kSlopeScaleB * (kSlopeScaleA * (divider(instance) * d));
}

float SlopeOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  return state<SlopeState>(instance)->slope;
}

const uint8_t* SampleHoldOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("source names no op"), nullptr;
  return data + 12;
}

bool SampleHoldOp::instance_init(GraphInstance* instance) {
  *state<float>(instance) = 0.0f;
  return true;
}

// Reads the source only on code 0, so the value stays at the initial 0 until the first such
// command. Another code asserts and leaves the held value as it was.
void SampleHoldOp::command(GraphInstance* instance, uint32_t code) {
  if (code != 0) {
    AUDIO_ASSERT(false, nullptr);
    return;
  }
  *state<float>(instance) = read_source(instance, 4);
}

float SampleHoldOp::value(GraphInstance* instance, uint32_t output) const {
  // Reading the output returns the stored sample and never touches the source.
  if (output != 0) return undefined_output(output);
  return *state<float>(instance);
}

}  // namespace title
