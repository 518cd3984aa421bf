// The kernels an op offers the states it shapes: how many slots a list of ops fills in a
// consumer's kernel list, and the writing of one op's kernels into consecutive slots. Every
// consumer (the mixing ops' inputs, the sample sources' destinations) sizes and fills its list
// through these two, so an op with several kernels has all of them run, in its order.
#pragma once

#include <cstdint>

#include "audio/graph/op_state.h"

namespace title {

class AudioOp;
class Graph;
struct GraphInstance;

// The slots the op at `index` fills: its kernel_slot_count, or one (left empty) when the graph
// has no op there (kNoIndex included).
uint32_t graph_kernel_slots_of(const Graph* graph, uint32_t index);

// Writes the kernels `op` offers into slots first, first + 1, ... of the state's list (slots past
// the list are refused, as op_state_set_kernel_slot refuses them); gives the slot after them. A
// null op takes one slot and writes nothing.
uint32_t op_state_bind_offered_kernels(OpStateBase* state, uint32_t first, const AudioOp* op,
                                       const GraphInstance* instance);

}  // namespace title
