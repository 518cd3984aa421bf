// The lazy one-input functions: power, fraction, quantise, sine and reciprocal of another op's
// value, each computed at most once per engine tick inside `value`.
#include <cmath>

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "audio/nodes/node_math.h"

namespace title {

using namespace nodes;

// Power.

const uint8_t* PowOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("x input names no op"), nullptr;
  if (!param_valid(12)) return refuse("exponent source past the op count"), nullptr;
  return data + 24;
}

bool PowOp::instance_init(GraphInstance* instance) {
  *state<PowState>(instance) = {kStampNever, kUnset, kUnset};
  return true;
}

float PowOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  PowState* s = state<PowState>(instance);
  if (!once_per_tick(&s->tick_stamp)) return s->result;
  const float x = read_source(instance, 4);
  // A driven exponent counts as a change of its own; a constant one never changes.
  if (x == s->last_x && word_at(12) == kNoIndex) return s->result;
  const float y = read_param(instance, 12);
  s->last_x = x;
  s->result = node_pow(x, y);
  return s->result;
}

// Fraction, quantise, sine, reciprocal.

LazyFunctionOp::LazyFunctionOp(Graph* graph, uint32_t opcode) : NodeOp(graph, opcode) {
  switch (opcode) {
    case 39: function_ = LazyFunction::kQuantize; break;
    case 41: function_ = LazyFunction::kSine; break;
    case 45: function_ = LazyFunction::kReciprocal; break;
    default: function_ = LazyFunction::kFraction; break;
  }
}

const char* LazyFunctionOp::type_name() const {
  switch (function_) {
    case LazyFunction::kQuantize: return "quantize";
    case LazyFunction::kSine: return "sine";
    case LazyFunction::kReciprocal: return "reciprocal";
    case LazyFunction::kFraction: break;
  }
  return "fraction";
}

const uint8_t* LazyFunctionOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("input names no op"), nullptr;
  if (function_ != LazyFunction::kQuantize) return data + 12;
  if (!param_valid(12) || !param_valid(24)) return refuse("input past the op count"), nullptr;
  return data + 36;
}

bool LazyFunctionOp::instance_init(GraphInstance* instance) {
  *state<LazyResultState>(instance) = {kStampNever, 0.0f};
  return true;
}

float LazyFunctionOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  LazyResultState* s = state<LazyResultState>(instance);
  // The stamp goes first: a cycle back through this op returns the previous result.
  if (!once_per_tick(&s->tick_stamp)) return s->result;
  const float x = read_source(instance, 4);
  s->result = apply(instance, x);
  return s->result;
}

float LazyFunctionOp::apply(GraphInstance* instance, float x) const {
  switch (function_) {
    case LazyFunction::kFraction:
      return x - static_cast<float>(to_int32_sat(x));
    case LazyFunction::kQuantize: {
      const float step = read_param(instance, 12);
      const float offset = read_param(instance, 24);
      if (step == 1.0f) return static_cast<float>(to_int32_sat(x + 0.5f));
      if (offset == 0.0f) return step * static_cast<float>(to_int32_sat((x + 0.5f) / step));
      const int32_t i = to_int32_sat((0.5f + (x - offset)) / step);
      return std::fma(static_cast<float>(i), step, offset);
    }
    case LazyFunction::kSine: {
      // Whole turns come off in steps of kPeriod: the wrap count is halved, so odd half
      // turns never shift the phase.
      const float wrapped = fold_by_period(x);
      return static_cast<float>(std::sin(static_cast<double>(wrapped * kAngleFactor)));
    }
    case LazyFunction::kReciprocal:
      return x != 0.0f ? 1.0f / x : kUnset;
  }
  return 0.0f;
}

}  // namespace title
