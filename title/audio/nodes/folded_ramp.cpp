// The folded ramp: a driving value wrapped into [kLowerBound, 1] and folded to its positive
// side, then mapped through a power-shaped ramp between two breakpoints. Lazy, cached per tick
// and on its six inputs.
#include <cmath>

#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "audio/nodes/node_math.h"

namespace title {

using namespace nodes;

namespace {

// Maps a driving value to a at or below the lower breakpoint, to b at or above the upper one, and
// to a power curve between them. A read checks the tick stamp first, then gathers the inputs and
// evaluates the curve only if one of them has changed. The breakpoints are folded like the driving
// value, but not wrapped.
constexpr uint32_t kLo = 12;
constexpr uint32_t kA = 36;
constexpr uint32_t kHi = 48;
constexpr uint32_t kB = 72;
constexpr uint32_t kExponent = 84;

float Fold(float v) { return v < 0.0f ? v * kLowerBound : v; }

}  // namespace

const uint8_t* FoldedRampOp::load(const uint8_t* data) {
  load_base(data);
  if (!index_valid(word_at(4))) return refuse("driving input names no op"), nullptr;
  for (uint32_t at : {kLo, kA, kHi, kB, kExponent}) {
    if (!param_valid(at)) return refuse("input past the op count"), nullptr;
  }
  return data + 96;
}

bool FoldedRampOp::instance_init(GraphInstance* instance) {
  FoldedRampState* s = state<FoldedRampState>(instance);
  s->output = 1.0f;
  s->tick_stamp = kStampNever;
  // A folded w is not negative, so this start value cannot match it and the first read computes.
  for (float& c : s->cached) c = kLowerBound;
  return true;
}

float FoldedRampOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  FoldedRampState* s = state<FoldedRampState>(instance);
  if (!once_per_tick(&s->tick_stamp)) return s->output;
  const double driving = graph_op_value(graph_, word_at(4), instance, word_at(8));
  const float w = Fold(fold_by_period(driving));
  const float lo = Fold(read_param(instance, kLo));
  const float a = read_param(instance, kA);
  const float hi = Fold(read_param(instance, kHi));
  const float b = read_param(instance, kB);
  float e = read_param(instance, kExponent);
  // A zero exponent would make r equal 1 and hold the whole ramp at a.
  if (e == 0.0f) e = kExponentSubstitute;
  const float inputs[6] = {w, lo, a, hi, b, e};
  bool same = true;
  for (int i = 0; i < 6; ++i) same = same && inputs[i] == s->cached[i];
  if (same) return s->output;
  for (int i = 0; i < 6; ++i) s->cached[i] = inputs[i];

  float out;
  // The last branch is reached only with lo < w < hi, so v is not zero there. If lo is not below
  // hi, the ramp becomes a step at lo.
  if (!(w > lo)) {
    out = a;
  } else if (!(w < hi)) {
    out = b;
  } else {
    const float u = w - hi;
    const float v = lo - hi;
    // r falls from 1 at lo to 0 at hi: lo 0.2, hi 0.6 and w 0.3 give 0.75, which an exponent of 2
    // turns into 0.5625.
    float r = u / v;
    if (e != 1.0f) r = node_pow(r, e);
    out = std::fma(a - b, r, b);
  }
  s->output = out;
  return out;
}

}  // namespace title
