// The ops that carry values, events and audio between instances and into the output: value
// ports (6 return, 7 send), event ports (8 return, 9 send), bus ports (kinds a-d: 12, 14, 16,
// 184), mix outputs (13, 15, 17, 185) and the event relay (18).
//
// Links between ports are always pairs: each side's inline record names the other, a new link
// first undoes the old one of either side, and a finishing instance clears the links of all its
// ports, so no record ever names an instance that is gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/graph/audio_op.h"
#include "audio/graph/op_state.h"

namespace title {

struct GraphCommand;

// Enters the port classes into the registry table (indexed by opcode).
void register_port_op_classes(OpClassInfo* classes);

// The inline record of a value or event port.
struct PortLinkRecord {
  GraphInstance* peer_instance;
  AudioOp* peer_op;
  float cached_value;             // value return
  std::atomic<uint8_t> pending;   // event ports
};

// The port state of a mix output (state kind 4): an `OpStateBase`, an unused word, the input's
// binding and the blocks the op adds into (a mix set's ring or another instance's bus buffer:
// memory outside the state area, so the one host pointer of the state).
struct PortState {
  OpStateBase base;
  uint32_t unused;
  ValueBinding binding;
  uint32_t pad;
  std::atomic<float*> bound_port;
};
static_assert(offsetof(PortState, binding) == 44);
static_assert(sizeof(PortState) <= 64);

// The bus port's state: a link-table state of no slots (48 bytes) with the bus buffer's size.
struct BusPortState {
  OpStateBase base;
  uint8_t flushed;
  uint8_t pad[3];
  uint32_t channels;
};
static_assert(sizeof(BusPortState) <= 48);

// Bytes of a link-table state of `slots` slots: 44 + 8 x slots rounded up to 16.
constexpr uint32_t audio_link_table_size(uint32_t, uint32_t slots) {
  return (8 * (slots & 0xFFFFu) + 59) & ~15u;
}
static_assert(audio_link_table_size(0, 0) == 48);

// Port states of n channels (mix outputs).
uint32_t audio_port_state_size(uint32_t channels);

// Sub-codes 2-7: both instances and ops present, each op of its instance's graph, and the ops of
// the kinds the sub-code links. Sub-codes 8-13: instance and op present and the op's kind right.
bool port_link_acceptable(uint32_t sub_code, const GraphInstance* instance_a, const AudioOp* op_a,
                          const GraphInstance* instance_b, const AudioOp* op_b);
bool port_unlink_acceptable(uint32_t sub_code, const GraphInstance* instance, const AudioOp* op);
// Executes a link sub-code (2-13) of an accepted command.
void port_link_execute(const GraphCommand& command);
// Clears every link of the instance's ports (both sides).
void port_links_clear(GraphInstance* instance, GraphInstance* active_head);

// Binds a mix output of an instance to n blocks (a mix set's ring), or unbinds it (null).
void audio_port_bind(AudioOp* mix_output, GraphInstance* instance, float* blocks);
// The bus port's buffer in an instance.
float* bus_port_buffer(const AudioOp* bus_port, const GraphInstance* instance);

}  // namespace title
