// Slew and hold: the output follows its target at a limited speed, holds at the top for a while
// before it falls, and tells three targets when it reaches the top, ends the hold and lands.
#include <cmath>

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

namespace {

constexpr uint32_t kRise = 12;
constexpr uint32_t kHold = 24;
constexpr uint32_t kFall = 36;
constexpr uint32_t kTopTarget = 48;
constexpr uint32_t kHoldOverTarget = 52;
constexpr uint32_t kBottomTarget = 56;

// A time below kEpsilon (or NaN) would divide by nothing.
float TimeFloor(float t) { return t >= kEpsilon ? t : kEpsilon; }

}  // namespace

const uint8_t* SlewHoldOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("target input names no op"), nullptr;
  for (uint32_t at : {kRise, kHold, kFall}) {
    if (!param_valid(at)) return refuse("input past the op count"), nullptr;
  }
  for (uint32_t at : {kTopTarget, kHoldOverTarget, kBottomTarget}) {
    const uint32_t target = word_at(at);
    if (target != kNoIndex && !index_valid(target)) {
      return refuse("event target past the op count"), nullptr;
    }
  }
  return data + 60;
}

const char* SlewHoldOp::link_fault() const {
  for (uint32_t at : {kTopTarget, kHoldOverTarget, kBottomTarget}) {
    if (const char* fault = event_link(word_at(at))) return fault;
  }
  return nullptr;
}

bool SlewHoldOp::instance_init(GraphInstance* instance) {
  *state<SlewHoldState>(instance) = {0.0f, 0.0f};
  return true;
}

void SlewHoldOp::control_frame(GraphInstance* instance) {
  SlewHoldState* s = state<SlewHoldState>(instance);
  const float period = divider(instance) * kSlewPeriodScale;
  const float step = kSlewStepScale * period;
  const float x = read_source(instance, 4);
  if (x > s->output) {
    const float d = TimeFloor(read_param(instance, kRise));
    s->output = std::fma(step, 1.0f / d, s->output);
    if (!(x > s->output)) {
      s->output = x;
      send_event(instance, word_at(kTopTarget), "top");
      s->hold_left = read_param(instance, kHold);
    }
  } else if (s->output > x) {
    if (s->hold_left > 0.0f) {
      s->hold_left = s->hold_left - step;
      if (!(s->hold_left > 0.0f)) {
        s->hold_left = 0.0f;
        send_event(instance, word_at(kHoldOverTarget), "hold-over");
      }
      return;
    }
    const float d = TimeFloor(read_param(instance, kFall));
    s->output = std::fma(-step, 1.0f / d, s->output);
    // Landing exactly on the target counts as reaching it, as at the top; otherwise an exact
    // landing would never tell the bottom target.
    if (!(s->output > x)) {
      s->output = x;
      send_event(instance, word_at(kBottomTarget), "bottom");
    }
  }
}

float SlewHoldOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  return state<SlewHoldState>(instance)->output;
}

}  // namespace title
