/*
 * Values, events and audio cross between graph instances here. An op object is shared by the
 * instances of its graph, so links, pending flags and bus buffer pointers sit in each instance's
 * inline area, and bus and mix states in its state area. Values are pulled by the return port,
 * events are pushed through pending flags, and audio is summed into a bus buffer that the next
 * flush hands on. port_link_execute casts without checking, so a command must first pass the
 * acceptable functions, and port_links_clear has to run before instance_release frees a bus
 * buffer.
 */
#include "audio/graph/port_ops.h"

#include <cstring>
#include <new>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/graph/graph.h"
#include "audio/graph/graph_owner.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/opcode_table.h"

namespace title {

namespace {

// Opcodes of the bus and mix-output kinds a-d.
constexpr uint32_t kBusOpcodes[4] = {kOpcodeBus1, kOpcodeBus2, kOpcodeBus5, kOpcodeBus6};
constexpr uint32_t kMixOpcodes[4] = {kOpcodeMix1, kOpcodeMix2, kOpcodeMix5, kOpcodeMix6};
// Shares its index with the two opcode tables above: index 2 pairs kOpcodeMix5 with kOpcodeBus5 at
// 5 channels. Reordering one table means reordering all three.
constexpr uint32_t kKindChannels[4] = {1, 2, 5, 6};

bool IsEventPort(const AudioOp* op) {
  return op->opcode() == kOpcodeEventReturn || op->opcode() == kOpcodeEventSend;
}
bool IsValuePort(const AudioOp* op) {
  return op->opcode() == kOpcodeValueReturn || op->opcode() == kOpcodeValueSend;
}
// The index doubles as the offset from kGraphBindA and kGraphUnbindA in the link checks; -1 marks
// an op that is not a mix output.
int MixKind(const AudioOp* op) {
  for (int k = 0; k < 4; ++k) {
    if (op->opcode() == kMixOpcodes[k]) return k;
  }
  return -1;
}

// The value and event ports: a name (and for 7 and 8 one more word) and a link record.
class PortOp : public AudioOp {
 public:
  using AudioOp::AudioOp;
  // Returns the cursor behind the record, 8 bytes for a value send or event return and 4 for the
  // other two, so a wrong width would misplace whatever is read next.
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    const bool wide = opcode_ == kOpcodeValueSend || opcode_ == kOpcodeEventReturn;
    word_ = wide ? load_be32(data + 4) : 0;
    return data + (wide ? 8 : 4);
  }
  uint32_t inline_size() const override { return sizeof(PortLinkRecord); }
  bool instance_init(GraphInstance* instance) override {
    // The inline area is raw memory, so the record with its atomic is constructed in place. It
    // starts unlinked, and a value return reads kOpDefaultValue until its first control tick.
    new (link(instance)) PortLinkRecord{nullptr, nullptr, kOpDefaultValue, {0}};
    return true;
  }
  uint32_t flags() const override { return opcode_row(opcode_)->flags; }
  PortLinkRecord* link(const GraphInstance* instance) const {
    return reinterpret_cast<PortLinkRecord*>(inline_record(instance));
  }

 protected:
  // For a value send, the index of the op in its own graph whose value it offers; 0 for the kinds
  // that load no word.
  uint32_t word_ = 0;
};

class ValueReturnPort final : public PortOp {
 public:
  using PortOp::PortOp;
  const char* type_name() const override { return "value return"; }
  // Pulls from the linked send once per control tick, so readers within the tick see one steady
  // value. After an unlink the cache falls back to kOpDefaultValue at the next tick, not at once.
  void control_tick(GraphInstance* instance) override {
    PortLinkRecord* r = link(instance);
    r->cached_value =
        r->peer_op ? r->peer_op->value(r->peer_instance, 0) : kOpDefaultValue;
  }
  float value(GraphInstance* instance, uint32_t) const override {
    return link(instance)->cached_value;
  }
};

class ValueSendPort final : public PortOp {
 public:
  using PortOp::PortOp;
  const char* type_name() const override { return "value send"; }
  // The instance passed in is the sender's, since the return port calls this with its
  // peer_instance; the op is therefore evaluated with the sender's data.
  float value(GraphInstance* instance, uint32_t) const override {
    return graph_op_value(graph_, word_, instance, 0);
  }
};

class EventReturnPort final : public PortOp {
 public:
  using PortOp::PortOp;
  const char* type_name() const override { return "event return"; }
  void deliver_event(uint8_t* inline_area) override {
    // Delivery gets the bare inline area and no instance, so the record is found by adding the
    // op's own offset.
    reinterpret_cast<PortLinkRecord*>(inline_area + inline_offset_)->pending.store(1);
  }
};

class EventSendPort final : public PortOp {
 public:
  using PortOp::PortOp;
  const char* type_name() const override { return "event send"; }
  void deliver_event(uint8_t* inline_area) override {
    reinterpret_cast<PortLinkRecord*>(inline_area + inline_offset_)->pending.store(1);
  }
  // Events of one tick collapse into one; an unlinked send drops its event.
  void control_tick(GraphInstance* instance) override {
    PortLinkRecord* r = link(instance);
    // The flag is taken and cleared in one atomic step before forwarding, so an event arriving
    // during the delivery stays pending for the next tick instead of being wiped.
    if (!r->pending.exchange(0)) return;
    if (r->peer_op) r->peer_op->deliver_event(r->peer_instance->inline_area);
  }
};

// The event relay: a pending trigger passed on to another op of the same graph once per
// control frame.
class EventRelayOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    // Only an index is stored; it is resolved and checked at each relay in control_frame.
    target_ = load_be32(data + 4);
    return data + 8;
  }
  uint32_t inline_size() const override { return sizeof(std::atomic<uint8_t>); }
  bool instance_init(GraphInstance* instance) override {
    new (pending(instance->inline_area)) std::atomic<uint8_t>(0);
    return true;
  }
  const char* type_name() const override { return "event relay"; }
  uint32_t flags() const override { return opcode_row(kOpcodeRelay)->flags; }
  void deliver_event(uint8_t* inline_area) override { pending(inline_area)->store(1); }
  void control_frame(GraphInstance* instance) override {
    if (!pending(instance->inline_area)->exchange(0)) return;
    AudioOp* target = graph_->op(target_);
    // The pending flag is already cleared at this point, so an event for a missing or unsuitable
    // target is dropped, not retried.
    if (!target || !(target->flags() & kOpFlagEvent)) {
      audio_debug_printf("event relay %s: target does not accept events", name_);
      return;
    }
    // The same inline area is right for the target because both ops belong to one graph and each
    // adds its own offset.
    target->deliver_event(instance->inline_area);
  }

 private:
  std::atomic<uint8_t>* pending(uint8_t* inline_area) const {
    return reinterpret_cast<std::atomic<uint8_t>*>(inline_area + inline_offset_);
  }
  uint32_t target_ = 0;
};

// Bus ports: per instance a buffer of n blocks that other instances' mix outputs add into;
// every tick it moves into the sample buffer area and is cleared.
class BusPortOp final : public AudioOp {
 public:
  BusPortOp(Graph* graph, uint32_t opcode) : AudioOp(graph, opcode) {
    for (int k = 0; k < 4; ++k) {
      if (kBusOpcodes[k] == opcode) channels_ = kKindChannels[k];
    }
  }
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    return data + 4;
  }
  uint32_t inline_size() const override { return sizeof(float*); }
  // Claims this op's place in the state area and returns the next free offset. The size has no
  // slots and ignores the channel count: (0 + 59) & ~15 = 48, so a running offset of 96 places the
  // state at 96 and returns 144.
  uint32_t end_of_build(uint32_t running) override {
    state_offset_ = running;
    return running + audio_link_table_size(channels_, 0);
  }
  bool instance_init(GraphInstance* instance) override {
    auto* state = reinterpret_cast<BusPortState*>(instance->state_area + state_offset_);
    op_state_base_construct(&state->base, kStateKindBus, 0, channels_);
    state->channels = channels_;
    auto* buffer = static_cast<float*>(audio_mem_alloc(channels_ * kAudioBlockBytes, 128, false));
    *buffer_slot(instance) = buffer;
    if (!buffer) {
      op_state_destroy(&state->base);  // a refused init leaves nothing behind
      return false;
    }
    // Mix outputs add into the buffer and never overwrite it, so it must start at +0.0; the
    // silence test in the flush depends on that too.
    audio_clear_buffers(buffer, channels_);
    return true;
  }
  void instance_release(GraphInstance* instance) override {
    audio_mem_free(*buffer_slot(instance), false);
    *buffer_slot(instance) = nullptr;
    auto* state = reinterpret_cast<BusPortState*>(instance->state_area + state_offset_);
    op_state_destroy(&state->base);
  }
  // The flush: the bus moves into the sample buffer area and is left clear. A bus nothing was
  // mixed into since the last flush is +0.0 throughout: it stays as it is, and its consumers
  // are told its sound is silent instead of reading a copy of it.
  void audio_pre_update(GraphInstance* instance) override {
    auto* state = reinterpret_cast<BusPortState*>(instance->state_area + state_offset_);
    float* buffer = *buffer_slot(instance);
    state->base.output_silent = audio_blocks_positive_zero(buffer, channels_) ? 1 : 0;
    if (!state->base.output_silent) {
      float* destination = op_state_output(&state->base, &instance->tick);
      for (uint32_t c = 0; c < channels_; ++c) {
        std::memcpy(destination + c * kAudioBlockSamples, buffer + c * kAudioBlockSamples,
                    kAudioBlockBytes);
      }
      // Clearing follows the copy, so each flush carries only what was added since the one before.
      // Anything mixed in after this point waits for the next flush.
      audio_clear_buffers(buffer, channels_);
    }
    state->flushed = 1;
    // Set on the silent path as well, so the state counts as done for this tick whether or not
    // blocks were written.
    state->base.tick_stamp = static_cast<int32_t>(instance->tick.tick_stamp);
  }
  const char* type_name() const override { return "bus port"; }
  uint32_t flags() const override { return opcode_row(opcode_)->flags; }
  uint32_t binding_kind() const override { return kBindingState; }
  uint32_t state_offset() const override { return state_offset_; }
  float* buffer(const GraphInstance* instance) const { return *buffer_slot(instance); }
  uint32_t channels() const { return channels_; }

 private:
  float** buffer_slot(const GraphInstance* instance) const {
    return reinterpret_cast<float**>(inline_record(instance));
  }
  uint32_t channels_ = 1;
  uint32_t state_offset_ = 0;
};

// Mix outputs: every tick the source's n blocks are added into the bound blocks.
class MixOutputOp final : public AudioOp {
 public:
  MixOutputOp(Graph* graph, uint32_t opcode) : AudioOp(graph, opcode) {
    // The opcode must be one of kMixOpcodes, as MixKind gives -1 for others and that is no valid
    // index. register_port_op_classes enters this class for those four only.
    channels_ = kKindChannels[MixKind(this)];
  }
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    source_ = load_be32(data + 4);
    // A mix output without a source has nothing to add, so the load reports failure with null
    // instead of a cursor.
    return source_ == kNoIndex ? nullptr : data + 8;
  }
  uint32_t end_of_build(uint32_t running) override {
    state_offset_ = running;
    return running + audio_port_state_size(channels_);
  }
  bool instance_init(GraphInstance* instance) override {
    PortState* state = port_state(instance);
    new (state) PortState{};
    op_state_base_construct(&state->base, kStateKindPort, 0, channels_);
    // Stays unbound if the source lookup below fails. The target blocks start out null as well, so
    // the op adds nothing until audio_port_bind gives it some.
    state->binding = {kBindingUnbound, 0};
    AudioOp* source = graph_->op(source_);
    if (!source) {
      op_state_destroy(&state->base);
      return false;
    }
    // Copies the source's kind and state offset once, so the source must have its final state
    // offset before instances are initialised.
    state->binding = {source->binding_kind(), source->state_offset()};
    return true;
  }
  void instance_release(GraphInstance* instance) override {
    op_state_destroy(&port_state(instance)->base);
  }
  void audio_update(GraphInstance* instance) override {
    PortState* state = port_state(instance);
    const TickContext* tick = &instance->tick;
    // Evaluated before the target is looked at, so this step runs for an unbound output too.
    if (!audio_value_kind_eval_a(&state->binding, tick)) return;
    // Loaded once and kept for the whole call, so a rebind in between cannot split the channels
    // over two targets or bring in a null. The acquire pairs with the release store in
    // audio_port_bind.
    float* target = state->bound_port.load(std::memory_order_acquire);
    const float* input = audio_value_kind_eval_b(&state->binding, tick);
    if (!target || !input) return;
    // A silent input's blocks are unwritten; its +0.0 still turns a -0.0 of the target.
    const bool silent = audio_value_kind_silent(&state->binding, tick);
    for (uint32_t c = 0; c < channels_; ++c) {
      // Channels lie one after another, one block each: channel 1 starts kAudioBlockSamples floats
      // into both target and input.
      float* t = target + c * kAudioBlockSamples;
      audio_block_add(t, t, silent ? audio_zero_block() : input + c * kAudioBlockSamples);
    }
  }
  const char* type_name() const override { return "mix output"; }
  uint32_t flags() const override { return opcode_row(opcode_)->flags; }
  uint32_t binding_kind() const override { return kBindingState; }
  uint32_t state_offset() const override { return state_offset_; }
  PortState* port_state(const GraphInstance* instance) const {
    return reinterpret_cast<PortState*>(instance->state_area + state_offset_);
  }
  uint32_t channels() const { return channels_; }

 private:
  uint32_t channels_ = 1;
  uint32_t source_ = 0;
  uint32_t state_offset_ = 0;
};

// Inline and state offsets are laid out per graph, so an op used with an instance of another graph
// would address the wrong memory.
bool OfGraph(const GraphInstance* instance, const AudioOp* op) {
  return instance && op && op->graph() == instance->graph;
}

// Undoes a port's link on both sides.
void Unlink(PortOp* op, GraphInstance* instance) {
  PortLinkRecord* r = op->link(instance);
  if (r->peer_op && r->peer_instance) {
    PortLinkRecord* back = static_cast<PortOp*>(r->peer_op)->link(r->peer_instance);
    // The peer's record is cleared only if it still names this very port and instance; a link it
    // holds with another port is left alone.
    if (back->peer_instance == instance && back->peer_op == op) {
      back->peer_instance = nullptr;
      back->peer_op = nullptr;
    }
  }
  r->peer_instance = nullptr;
  r->peer_op = nullptr;
}

// Both old links go before the new one is written. With A-B and C-D linked, pairing A with D
// leaves B and C unlinked instead of still naming ports that have moved on.
void Pair(PortOp* op_a, GraphInstance* a, PortOp* op_b, GraphInstance* b) {
  Unlink(op_a, a);
  Unlink(op_b, b);
  PortLinkRecord* ra = op_a->link(a);
  PortLinkRecord* rb = op_b->link(b);
  rb->peer_instance = a;
  rb->peer_op = op_a;
  ra->peer_instance = b;
  ra->peer_op = op_b;
}

}  // namespace

void register_port_op_classes(OpClassInfo* classes) {
  classes[kOpcodeValueReturn] = op_class_info<ValueReturnPort>();
  classes[kOpcodeValueSend] = op_class_info<ValueSendPort>();
  classes[kOpcodeEventReturn] = op_class_info<EventReturnPort>();
  classes[kOpcodeEventSend] = op_class_info<EventSendPort>();
  for (uint32_t op : kBusOpcodes) classes[op] = op_class_info<BusPortOp>();
  for (uint32_t op : kMixOpcodes) classes[op] = op_class_info<MixOutputOp>();
  classes[kOpcodeRelay] = op_class_info<EventRelayOp>();
}

// The channel count plays no part, since the state holds a pointer to the blocks and not the
// blocks. Rounding up to 16 keeps the offsets that follow on the same alignment.
uint32_t audio_port_state_size(uint32_t) { return (sizeof(PortState) + 15) & ~15u; }

bool port_link_acceptable(uint32_t sub_code, const GraphInstance* instance_a, const AudioOp* op_a,
                          const GraphInstance* instance_b, const AudioOp* op_b) {
  if (!OfGraph(instance_a, op_a) || !OfGraph(instance_b, op_b)) {
    audio_error_printf("graph link %u refused: an instance or op is missing or foreign",
                       sub_code);
    return false;
  }
  // Stays false for a sub-code that matches no branch, so unknown codes are refused along with
  // wrong kinds.
  bool kinds = false;
  if (sub_code >= kGraphBindA && sub_code <= kGraphBindA + 3) {
    const uint32_t k = sub_code - kGraphBindA;
    kinds = op_a->opcode() == kMixOpcodes[k] && op_b->opcode() == kBusOpcodes[k];
  } else if (sub_code == kGraphConnect) {
    // Direction matters for values: op_a must be the send and op_b the return. The event branch
    // below takes either event kind on either side.
    kinds = op_a->opcode() == kOpcodeValueSend && op_b->opcode() == kOpcodeValueReturn;
  } else if (sub_code == kGraphConnectByArea) {
    kinds = IsEventPort(op_a) && IsEventPort(op_b);
  }
  if (!kinds) audio_error_printf("graph link %u refused: ops of the wrong kinds", sub_code);
  return kinds;
}

bool port_unlink_acceptable(uint32_t sub_code, const GraphInstance* instance, const AudioOp* op) {
  if (!OfGraph(instance, op)) {
    audio_error_printf("graph unlink %u refused: instance or op missing or foreign", sub_code);
    return false;
  }
  bool kind = false;
  if (sub_code >= kGraphUnbindA && sub_code <= kGraphUnbindA + 3) {
    // A bind is undone from the mix output's side, as the bus keeps no record of who adds into it.
    // Value and event links can be undone from either end, because Unlink clears both.
    kind = op->opcode() == kMixOpcodes[sub_code - kGraphUnbindA];
  } else if (sub_code == kGraphDisconnect) {
    kind = IsValuePort(op);
  } else if (sub_code == kGraphDisconnectByArea) {
    kind = IsEventPort(op);
  }
  if (!kind) audio_error_printf("graph unlink %u refused: op of the wrong kind", sub_code);
  return kind;
}

void port_link_execute(const GraphCommand& c) {
  const uint32_t s = c.sub_code;
  if (s >= kGraphBindA && s <= kGraphBindA + 3) {
    // bus_port_buffer returns null for an instance without a buffer, and the bind then acts as an
    // unbind.
    audio_port_bind(c.op_a, c.instance_a, bus_port_buffer(c.op_b, c.instance_b));
  } else if (s >= kGraphUnbindA && s <= kGraphUnbindA + 3) {
    audio_port_bind(c.op_a, c.instance_a, nullptr);
  } else if (s == kGraphConnect || s == kGraphConnectByArea) {
    Pair(static_cast<PortOp*>(c.op_a), c.instance_a, static_cast<PortOp*>(c.op_b), c.instance_b);
  } else if (s == kGraphDisconnect || s == kGraphDisconnectByArea) {
    Unlink(static_cast<PortOp*>(c.op_a), c.instance_a);
  }
}

void port_links_clear(GraphInstance* instance, GraphInstance* active_head) {
  Graph* graph = instance->graph;
  for (uint32_t i = 0; i < graph->op_count(); ++i) {
    AudioOp* op = graph->op(i);
    if (IsValuePort(op) || IsEventPort(op)) {
      Unlink(static_cast<PortOp*>(op), instance);
    } else if (MixKind(op) >= 0) {
      audio_port_bind(op, instance, nullptr);
    } else if (auto* bus = dynamic_cast<BusPortOp*>(op)) {
      // Mix outputs of running instances bound to this bus let go of it.
      const float* buffer = bus->buffer(instance);
      // The bus does not know its mixers, so every op of every instance on the active list is
      // searched for its buffer address. This needs the address still in the slot: with a null
      // buffer the loop ends at once.
      for (GraphInstance* other = active_head; other && buffer; other = other->active_next) {
        Graph* g = other->graph;
        for (uint32_t j = 0; j < g->op_count(); ++j) {
          AudioOp* mix = g->op(j);
          if (MixKind(mix) < 0) continue;
          auto* state = static_cast<MixOutputOp*>(mix)->port_state(other);
          // Set afresh for each op, because a failed exchange overwrites it with the pointer it
          // found. The exchange clears only ports still bound to this buffer and leaves those
          // bound elsewhere untouched.
          float* expected = const_cast<float*>(buffer);
          state->bound_port.compare_exchange_strong(expected, nullptr);
        }
      }
    }
  }
}

// The port does not own the blocks: they must cover all its channels and stay valid until it is
// unbound or bound to others. The release store publishes them to the acquire load in
// audio_update.
void audio_port_bind(AudioOp* mix_output, GraphInstance* instance, float* blocks) {
  if (!mix_output || !instance || MixKind(mix_output) < 0) {
    AUDIO_ASSERT(false, "port bind: not a mix output");
    return;
  }
  static_cast<MixOutputOp*>(mix_output)->port_state(instance)->bound_port.store(
      blocks, std::memory_order_release);
}

float* bus_port_buffer(const AudioOp* bus_port, const GraphInstance* instance) {
  // The cast gives null for a null op or one that is not a bus port, so callers get null in those
  // cases as well as for a null instance.
  const auto* bus = dynamic_cast<const BusPortOp*>(bus_port);
  return bus && instance ? bus->buffer(instance) : nullptr;
}

}  // namespace title
