// The combiners: product, sum, minimum and maximum of two or more inputs, lazy and cached per
// engine tick. The stamp is written before the inputs are read, so a cycle through the op
// returns the previous result instead of recursing.
#include <cmath>

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

namespace {

constexpr uint32_t kInputs = 8;

}  // namespace

CombinerOp::CombinerOp(Graph* graph, uint32_t opcode) : NodeOp(graph, opcode) {
  switch (opcode) {
    case 31: combine_ = Combine::kProduct; break;
    case 32: combine_ = Combine::kSum; break;
    case 37: combine_ = Combine::kMinimum; break;
    default: combine_ = Combine::kMaximum; break;
  }
}

const char* CombinerOp::type_name() const {
  switch (combine_) {
    case Combine::kProduct: return "product";
    case Combine::kSum: return "sum";
    case Combine::kMinimum: return "min";
    case Combine::kMaximum: break;
  }
  return "max";
}

const uint8_t* CombinerOp::load(const uint8_t* data) {
  load_base(data);
  count_ = load_be32(data + 4);
  if (count_ < 2) return refuse("fewer than 2 inputs"), nullptr;
  for (uint32_t i = 0; i < count_; ++i) {
    if (!param_valid(kInputs + kParamInputBytes * i)) {
      return refuse("input past the op count"), nullptr;
    }
  }
  return data + kInputs + kParamInputBytes * count_;
}

bool CombinerOp::instance_init(GraphInstance* instance) {
  *state<CombinerState>(instance) = {kLowerBound, kStampNever};
  return true;
}

float CombinerOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  CombinerState* s = state<CombinerState>(instance);
  if (!once_per_tick(&s->tick_stamp)) return s->result;
  float r = read_param(instance, kInputs);
  for (uint32_t i = 1; i < count_; ++i) {
    const float x = read_param(instance, kInputs + kParamInputBytes * i);
    switch (combine_) {
      case Combine::kProduct: r = r * x; break;
      case Combine::kSum: r = r + x; break;
      case Combine::kMinimum: {
        // Ties keep the earlier input; an unordered pair takes the new one.
        const float d = x - r;
        r = d >= 0.0f ? r : x;
        break;
      }
      case Combine::kMaximum: {
        const float d = r - x;
        r = d >= 0.0f ? r : x;
        break;
      }
    }
  }
  s->result = r;
  return r;
}

}  // namespace title
