// The probe: forwards another op's value, uncached, and hands each read to the trace routine.
#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

namespace {

constexpr const char* kTraceFormat = "probe %s: %g (%s)";
constexpr const char* kDefaultLabel = "probe";

}  // namespace

const uint8_t* ProbeOp::load(const uint8_t* data) {
  load_base(data);
  // A probe may go without a name: it then traces under the default label.
  if (load_be32(data) == kNoIndex) name_ = kDefaultLabel;
  if (!index_valid(word_at(8))) return refuse("source names no op"), nullptr;
  return data + 16;
}

float ProbeOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  const float v = graph_op_value(graph_, word_at(8), instance, word_at(12));
  trace_routine(kTraceFormat, name_, static_cast<double>(v), name_);
  return v;
}

}  // namespace title
