// Compose: a vector from three scalar inputs, with its length. A connected vector source is the
// base the three inputs are added to, so the op can offset another op's vector.
#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "audio/nodes/node_vectors.h"

namespace title {

using namespace nodes;

namespace {

// Keeps a three-component sum and its length in the instance state, refreshed on each control
// frame. Loading checks that the indices are in range, and the link check looks at the connected
// source. The scalar outputs and the vector output both return the stored result, so reads between
// frames agree.
constexpr uint32_t kX = 4;
constexpr uint32_t kY = 16;
constexpr uint32_t kZ = 28;
constexpr uint32_t kSource = 40;

}  // namespace

const uint8_t* ComposeVectorOp::load(const uint8_t* data) {
  load_base(data);
  for (uint32_t at : {kX, kY, kZ}) {
    if (!param_valid(at)) return refuse("input past the op count"), nullptr;
  }
  const uint32_t source = word_at(kSource);
  if (source != kNoIndex && !index_valid(source)) {
    return refuse("vector source past the op count"), nullptr;
  }
  return data + 44;
}

const char* ComposeVectorOp::link_fault() const {
  const uint32_t source = word_at(kSource);
  return source == kNoIndex ? nullptr : vector_link(source);
}

bool ComposeVectorOp::instance_init(GraphInstance* instance) {
  ComposeVectorState* s = state<ComposeVectorState>(instance);
  // The start values come straight from the loaded data, at offset 8 of each input, without
  // read_param or the vector source; the base is first added in control_frame.
  s->x = float_at(kX + 8);
  s->y = float_at(kY + 8);
  s->z = float_at(kZ + 8);
  s->length = vector_length_scalar(s->x, s->y, s->z);
  return true;
}

void ComposeVectorOp::control_frame(GraphInstance* instance) {
  ComposeVectorState* s = state<ComposeVectorState>(instance);
  float base[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const uint32_t source = word_at(kSource);
  // Without a source the base stays zero. A base of (1, 2, 3) with inputs (0.5, 0, -3) gives (1.5,
  // 2, 0) and length 2.5.
  if (source != kNoIndex) read_vector(instance, source, base);
  s->x = base[0] + read_param(instance, kX);
  s->y = base[1] + read_param(instance, kY);
  s->z = base[2] + read_param(instance, kZ);
  s->length = vector_length_scalar(s->x, s->y, s->z);
}

float ComposeVectorOp::value(GraphInstance* instance, uint32_t output) const {
  const ComposeVectorState* s = state<ComposeVectorState>(instance);
  switch (output) {
    case 0: return s->length;
    case 1: return s->x;
    case 2: return s->y;
    case 3: return s->z;
    default: return undefined_output(output);
  }
}

void ComposeVectorOp::vector_value(uint8_t* inline_area, float* out) const {
  const ComposeVectorState* s = state_in<ComposeVectorState>(inline_area);
  // The stored length is left out; the fourth component is passed as 0.
  vector_out(out, s->x, s->y, s->z, 0.0f);
}

}  // namespace title
