/*
 * Places an op in its program: the offset of its data past the opcode word, and its name.
 */
#include "audio/graph/audio_op.h"

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"

namespace title {

void AudioOp::load_base(const uint8_t* data) {
  record_offset_ = static_cast<uint32_t>(data - graph_->program_start());
  name_ = graph_->name_base() + load_be32(data);
}

}  // namespace title
