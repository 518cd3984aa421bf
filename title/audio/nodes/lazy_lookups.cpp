// The breakpoint curve and the indexed table: lazy lookups of one input, evaluated at most once
// per engine tick and skipped while nothing they depend on can have changed.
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

constexpr uint32_t kLookupHead = 28;
// One breakpoint is a key at +0, a constant value at +4, a source op index at +8 and that op's
// output number at +12; the constant counts when the index is kNoIndex.
constexpr uint32_t kCurvePointBytes = 16;
constexpr uint32_t kInputBytes = 4;  // the x source index
constexpr uint32_t kShapeInput = 12;   // curve exponent / table start offset
constexpr uint32_t kCountWord = 24;

// The kStampNever stamp lets the first read pass the once-per-tick test instead of returning the
// unset result.
void InitLookup(LazyLookupState* s, bool dynamic) {
  s->dynamic = dynamic ? 1 : 0;
  s->tick_stamp = kStampNever;
  s->last_x = kUnset;
  s->result = kUnset;
}

}  // namespace

// Curve.

const uint8_t* BreakpointCurveOp::load(const uint8_t* data) {
  load_base(data);
  count_ = load_be32(data + kCountWord);
  if (!index_valid(word_at(kInputBytes))) return refuse("x input names no op"), nullptr;
  if (!param_valid(kShapeInput)) return refuse("exponent source past the op count"), nullptr;
  if (count_ < 2) return refuse("fewer than 2 breakpoints"), nullptr;
  for (uint32_t i = 0; i < count_; ++i) {
    const uint32_t at = kLookupHead + kCurvePointBytes * i;
    const uint32_t source = word_at(at + 8);
    if (source != kNoIndex && !index_valid(source)) {
      return refuse("breakpoint source past the op count"), nullptr;
    }
    // Negating the less-than also refuses a NaN key, which a plain >= test would let through.
    // Strictly rising keys keep the divisor in value from being 0.
    if (i > 0 && !(float_at(at - kCurvePointBytes) < float_at(at))) {
      return refuse("breakpoint keys not increasing"), nullptr;
    }
  }
  return data + kLookupHead + kCurvePointBytes * count_;
}

bool BreakpointCurveOp::instance_init(GraphInstance* instance) {
  bool dynamic = false;
  for (uint32_t i = 0; i < count_ && !dynamic; ++i) {
    dynamic = word_at(kLookupHead + kCurvePointBytes * i + 8) != kNoIndex;
  }
  InitLookup(state<LazyLookupState>(instance), dynamic);
  return true;
}

float BreakpointCurveOp::point_value(GraphInstance* instance, uint32_t i) const {
  const uint32_t at = kLookupHead + kCurvePointBytes * i;
  const uint32_t source = word_at(at + 8);
  if (source == kNoIndex) return float_at(at + 4);
  return graph_op_value(graph_, source, instance, word_at(at + 12));
}

// A later read in the same tick returns the stored result; an unchanged x returns it too if
// neither a point nor the exponent is driven; otherwise the segment holding x is blended. Outside
// the keys the end point's value holds.
float BreakpointCurveOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  LazyLookupState* s = state<LazyLookupState>(instance);
  if (!once_per_tick(&s->tick_stamp)) return s->result;
  const float x = read_source(instance, kInputBytes);
  const ParamInput shape = param_at(kShapeInput);
  if (x == s->last_x && !s->dynamic && shape.source == kNoIndex) return s->result;
  const float p = read_param(instance, shape);
  s->last_x = x;

  auto key = [this](uint32_t i) { return float_at(kLookupHead + kCurvePointBytes * i); };
  float result;
  if (x <= key(0)) {
    result = point_value(instance, 0);
  } else if (key(count_ - 1) <= x) {
    result = point_value(instance, count_ - 1);
  } else {
    // Unless it is NaN, x lies below the last key here, so the scan stops inside the array; a NaN
    // fails the first comparison and leaves i at 1.
    uint32_t i = 1;
    while (key(i) < x) ++i;
    const float y0 = point_value(instance, i - 1);
    if (x == key(i - 1)) {
      result = y0;
    } else {
      const float t = (x - key(i - 1)) / (key(i) - key(i - 1));
      float a;
      float b;
      // With points (0, 2) and (4, 10), x = 1 gives t = 0.25: exponent 1 blends 0.75 * 2 + 0.25 *
      // 10 = 4, while exponent 2 weighs them 0.5625 and 0.0625 for 1.75, so the weights need not
      // sum to 1.
      if (p == 1.0f) {
        a = 1.0f - t;
        b = t;
      } else {
        a = node_pow(1.0f - t, p);
        b = node_pow(t, p);
      }
      const float y1 = point_value(instance, i);
      result = std::fma(y1, b, y0 * a);
    }
  }
  s->result = result;
  return result;
}

// Table.

const uint8_t* IndexedTableOp::load(const uint8_t* data) {
  load_base(data);
  count_ = load_be32(data + kCountWord);
  if (!index_valid(word_at(kInputBytes))) return refuse("x input names no op"), nullptr;
  if (!param_valid(kShapeInput)) return refuse("start offset source past the op count"), nullptr;
  if (count_ < 2) return refuse("fewer than 2 table values"), nullptr;
  for (uint32_t i = 0; i < count_; ++i) {
    if (!param_valid(kLookupHead + kParamInputBytes * i)) {
      return refuse("table value source past the op count"), nullptr;
    }
  }
  return data + kLookupHead + kParamInputBytes * count_;
}

bool IndexedTableOp::instance_init(GraphInstance* instance) {
  bool dynamic = false;
  for (uint32_t i = 0; i < count_ && !dynamic; ++i) {
    // An entry's first word is its source index. One driven entry rules out the unchanged-x
    // shortcut, because its value can move while x stands still.
    dynamic = word_at(kLookupHead + kParamInputBytes * i) != kNoIndex;
  }
  InitLookup(state<LazyLookupState>(instance), dynamic);
  return true;
}

// x minus the start offset is a position counted in entries. With 4 entries, x = 2.25 and offset 1
// give q = 1.25, so the result is 0.75 of entry 1 plus 0.25 of entry 2; positions off either end
// hold the end entry.
float IndexedTableOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  LazyLookupState* s = state<LazyLookupState>(instance);
  if (!once_per_tick(&s->tick_stamp)) return s->result;
  const float x = read_source(instance, kInputBytes);
  // As with the curve's exponent, a driven start offset keeps the shortcut from being taken:
  // skipped, a moved offset would leave the lookup of the old position standing until x moved.
  const ParamInput start = param_at(kShapeInput);
  if (x == s->last_x && !s->dynamic && start.source == kNoIndex) return s->result;
  const float offset = read_param(instance, start);
  s->last_x = x;
  const float q = x - offset;
  auto entry = [&](uint32_t k) { return read_param(instance, kLookupHead + kParamInputBytes * k); };
  float result;
  if (q < 0.0f) {
    result = entry(0);
  } else if (q >= static_cast<float>(count_ - 1) || std::isnan(q)) {
    result = entry(count_ - 1);
  } else {
    // The tests above must come first: casting a NaN or a negative position to an unsigned index
    // is undefined, and the upper bound keeps entry(i + 1) inside the table.
    const uint32_t i = static_cast<uint32_t>(q);
    const float f = q - static_cast<float>(i);
    // A whole position reads a single entry, so the op behind its neighbour is not evaluated.
    if (f == 0.0f) {
      result = entry(i);
    } else {
      const float vi = entry(i);
      const float vj = entry(i + 1);
      result = std::fma(1.0f - f, vi, f * vj);
    }
  }
  s->result = result;
  return result;
}

}  // namespace title
