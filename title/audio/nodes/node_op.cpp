/*
 * Gives node ops their shared access to the graph. Record words are read in place from the program
 * image, and inputs are pulled from their source ops at the moment of the read. Load helpers test
 * indices against the image's record count, link helpers then test what the referenced op can do,
 * and the vector and event helpers still handle a missing op at run time.
 */
#include "audio/nodes/node_op.h"

#include "audio/base/audio_diag.h"
#include "audio/base/engine_core.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

uint32_t NodeOp::node_tick_count() {
  const AudioEngineCore* engine = audio_engine_core();
  return engine ? engine->tick_counter() : 0;
}

const uint8_t* NodeOp::body() const { return graph_->program_start() + record_offset_; }

uint32_t NodeOp::word_at(uint32_t offset) const { return load_be32(body() + offset); }

float NodeOp::float_at(uint32_t offset) const { return load_be_float(body() + offset); }

ParamInput NodeOp::param_at(uint32_t offset) const {
  return {word_at(offset), word_at(offset + 4), float_at(offset + 8)};
}

float NodeOp::read_param(GraphInstance* instance, uint32_t offset) const {
  return read_param(instance, param_at(offset));
}

float NodeOp::read_param(GraphInstance* instance, const ParamInput& input) const {
  if (input.source == kNoIndex) return input.constant;
  return graph_op_value(graph_, input.source, instance, input.selector);
}

float NodeOp::read_source(GraphInstance* instance, uint32_t offset) const {
  return graph_op_value(graph_, word_at(offset), instance, word_at(offset + 4));
}

void NodeOp::read_vector(GraphInstance* instance, uint32_t index, float out[4]) const {
  // Zeroing first gives the caller defined lanes when the lookup below fails and returns early.
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  AudioOp* source = graph_->op(index);
  if (!source) {
    AUDIO_ASSERT(false, "node op: vector input past the op count");
    return;
  }
  source->vector_value(instance->inline_area, out);
}

float NodeOp::divider(const GraphInstance* instance) {
  return static_cast<float>(instance->graph ? instance->graph->tick_divider() : 1u);
}

void NodeOp::send_event(GraphInstance* instance, uint32_t target, const char* what) const {
  if (target == kNoIndex) return;
  AudioOp* op = graph_->op(target);
  if (!op) {
    AUDIO_ASSERT(false, "node op: event target past the op count");
    return;
  }
  if (!(op->flags() & kOpFlagEvent)) {
    audio_debug_printf("%s: %s target %s takes no events", name_ ? name_ : "", what,
                       op->name() ? op->name() : "");
    return;
  }
  op->deliver_event(instance->inline_area);
}

// With a stamp of 7 and a counter of 8 the first call stores 8 and returns true, and the next one
// in that tick returns false. The stamp is set before the caller computes, so a read that loops
// back to the same op gets the stored result instead of recursing.
bool NodeOp::once_per_tick(uint32_t* stamp) {
  const uint32_t now = node_tick_count();
  if (*stamp == now) return false;
  *stamp = now;
  return true;
}

void NodeOp::vector_out(float* out, float x, float y, float z, float w) {
  if (!out) {
    AUDIO_ASSERT(false, nullptr);
    return;
  }
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

float NodeOp::undefined_output(uint32_t) const {
  AUDIO_ASSERT(false, nullptr);
  return 0.0f;
}

// Needs only the image, not the op object, so a record may refer to an op that is not built yet.
bool NodeOp::index_valid(uint32_t index) const {
  const AudioImage* image = graph_->image();
  return image && index < image->record_count;
}

bool NodeOp::param_valid(uint32_t offset) const {
  const uint32_t source = word_at(offset);
  return source == kNoIndex || index_valid(source);
}

bool NodeOp::refuse(const char* rule) const {
  audio_error_printf("%s %s: %s", opcode_row(opcode_)->text, name_ ? name_ : "", rule);
  return false;
}

// A missing op is refused just like one without a vector. Unlike event_link, there is no early
// pass for kNoIndex, because a vector input has no constant to fall back on.
const char* NodeOp::vector_link(uint32_t index) const {
  const AudioOp* op = graph_->op(index);
  if (op && op->vector_source()) return nullptr;
  refuse("vector input names no vector op");
  return "vector input names no vector op";
}

const char* NodeOp::event_link(uint32_t index) const {
  if (index == kNoIndex) return nullptr;
  const AudioOp* op = graph_->op(index);
  if (op && (op->flags() & kOpFlagEvent)) return nullptr;
  refuse("event target takes no events");
  return "event target takes no events";
}

}  // namespace title
