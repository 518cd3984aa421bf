/*
 * Looks an op up in its graph by index to read its flags or deliver an event to it; the state
 * address is plain pointer arithmetic, so the caller keeps the offset within the inline area.
 */
#include "audio/sources/graph_op_access.h"

#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"

namespace title {

uint32_t graph_op_flags(const Graph* graph, uint32_t index) {
  const AudioOp* op = graph->op(index);
  if (!op) {
    AUDIO_ASSERT(false, nullptr);
    return 0;
  }
  return op->flags();
}

void graph_op_send_event(const Graph* graph, uint32_t index, uint8_t* inline_area) {
  AudioOp* op = graph->op(index);
  if (!op) {
    AUDIO_ASSERT(false, nullptr);
    return;
  }
  op->deliver_event(inline_area);
}

uint8_t* instance_state_address(const GraphInstance* instance, uint32_t offset) {
  return instance->inline_area + offset;
}

}  // namespace title
