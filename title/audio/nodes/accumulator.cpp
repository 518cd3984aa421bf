// The accumulator: integrates a rate while it runs and fires its target once per arming when
// the level reaches the trigger level.
#include <cmath>

#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

namespace {

// Adds a scaled rate to a stored level on each control frame while running, and sends one event
// when the level is at or above the trigger. Loading checks the input and target indices before a
// frame uses them. Commands start, stop and rearm the op through the same state that the frame
// step updates and the outputs read.
constexpr uint32_t kStart = 4;
constexpr uint32_t kRate = 16;
constexpr uint32_t kTrigger = 28;
constexpr uint32_t kTarget = 40;

}  // namespace

const uint8_t* AccumulatorOp::load(const uint8_t* data) {
  load_base(data);
  for (uint32_t at : {kStart, kRate, kTrigger}) {
    if (!param_valid(at)) return refuse("input past the op count"), nullptr;
  }
  const uint32_t target = word_at(kTarget);
  // Having no target is a valid setup: the level still integrates and can be read, but nothing is
  // sent.
  if (target != kNoIndex && !index_valid(target)) {
    return refuse("event target past the op count"), nullptr;
  }
  return data + 44;
}

const char* AccumulatorOp::link_fault() const { return event_link(word_at(kTarget)); }

bool AccumulatorOp::instance_init(GraphInstance* instance) {
  *state<AccumulatorState>(instance) = {0, 1, read_param(instance, kStart)};
  return true;
}

void AccumulatorOp::control_frame(GraphInstance* instance) {
  AccumulatorState* s = state<AccumulatorState>(instance);
  if (!s->running) return;
  const float rate = read_param(instance, kRate);
  const float step = kAccumulateScaleB * (kAccumulateScaleA * divider(instance));
  s->level = std::fma(step, rate, s->level);
  const uint32_t target = word_at(kTarget);
  if (!s->armed || target == kNoIndex) return;
  const float trigger = read_param(instance, kTrigger);
  if (s->level < trigger) return;
  // Disarming comes before the send, so if the event leads back to a command that rearms this op,
  // the new arming is kept.
  s->armed = 0;
  send_event(instance, target, "trigger");
}

// Codes 0 and 1 leave level and arming alone; 2 and 3 rearm but do not start a stopped op.
void AccumulatorOp::command(GraphInstance* instance, uint32_t code) {
  AccumulatorState* s = state<AccumulatorState>(instance);
  switch (code) {
    case 0: s->running = 1; break;
    case 1: s->running = 0; break;
    case 2:
      s->level = read_param(instance, kStart);
      s->armed = 1;
      break;
    case 3:
      s->level = 0.0f;
      s->armed = 1;
      break;
    default: AUDIO_ASSERT(false, nullptr); break;
  }
}

float AccumulatorOp::value(GraphInstance* instance, uint32_t output) const {
  const AccumulatorState* s = state<AccumulatorState>(instance);
  switch (output) {
    case 0: return s->level;
    case 1: return s->running ? 1.0f : 0.0f;
    default: return undefined_output(output);
  }
}

}  // namespace title
