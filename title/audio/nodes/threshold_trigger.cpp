// The threshold trigger: a Schmitt trigger with hysteresis that sends an event on each crossing
// and hands out its low or high input by its state.
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

namespace {

constexpr uint32_t kThreshold = 12;
constexpr uint32_t kWidth = 24;
constexpr uint32_t kLowOutput = 36;
constexpr uint32_t kHighOutput = 48;
constexpr uint32_t kRisingTarget = 60;
constexpr uint32_t kFallingTarget = 64;

}  // namespace

const uint8_t* ThresholdTriggerOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("watched input names no op"), nullptr;
  for (uint32_t at : {kThreshold, kWidth, kLowOutput, kHighOutput}) {
    if (!param_valid(at)) return refuse("input past the op count"), nullptr;
  }
  for (uint32_t at : {kRisingTarget, kFallingTarget}) {
    const uint32_t target = word_at(at);
    if (target != kNoIndex && !index_valid(target)) {
      return refuse("event target past the op count"), nullptr;
    }
  }
  return data + 68;
}

const char* ThresholdTriggerOp::link_fault() const {
  if (const char* fault = event_link(word_at(kRisingTarget))) return fault;
  return event_link(word_at(kFallingTarget));
}

bool ThresholdTriggerOp::instance_init(GraphInstance* instance) {
  *state<ThresholdTriggerState>(instance) = {kStampNever, 0, kUnset, 0.0f};
  return true;
}

void ThresholdTriggerOp::control_frame(GraphInstance* instance) {
  ThresholdTriggerState* s = state<ThresholdTriggerState>(instance);
  const float x = read_source(instance, 4);
  const float t = read_param(instance, kThreshold);
  float h = read_param(instance, kWidth);
  if (h < 0.0f) h = h * kLowerBound;
  // The state changes before the event goes out, so a reader in the handler sees the new side.
  if (!s->high) {
    if (t + h < x) {
      s->high = 1;
      send_event(instance, word_at(kRisingTarget), "rising");
    }
  } else if (x < t - h) {
    s->high = 0;
    send_event(instance, word_at(kFallingTarget), "falling");
  }
  s->last_x = x;
}

float ThresholdTriggerOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  ThresholdTriggerState* s = state<ThresholdTriggerState>(instance);
  // Later reads in the same tick repeat the first one's output.
  if (!once_per_tick(&s->tick_stamp)) return s->output;
  s->output = read_param(instance, s->high ? kHighOutput : kLowOutput);
  return s->output;
}

}  // namespace title
