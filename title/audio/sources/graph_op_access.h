// Reading and triggering another op of the graph by its index. Every accessor checks the index
// against the op count (unsigned, so negative indexes fail too), reports a bad one and then
// does nothing with it: the op array is never read past its end.
#pragma once

#include <cstdint>

#include "audio/graph/interface_ops.h"  // graph_op_value: the value read, built with the ports

namespace title {

class Graph;
struct GraphInstance;

// The op's flags word; 0 for a bad index. Bit 0x80: the op takes triggers.
uint32_t graph_op_flags(const Graph* graph, uint32_t index);
// Triggers the op in the instance whose inline area is given; nothing for a bad index.
void graph_op_send_event(const Graph* graph, uint32_t index, uint8_t* inline_area);
// The instance's inline area plus the offset.
uint8_t* instance_state_address(const GraphInstance* instance, uint32_t offset);

}  // namespace title
