// `AudioOp`: the base of every op. Ops are built by the op program builder in one arena, in
// program order; their virtual operations are the slots the graph, the passes and the engine
// call. Everything that changes while a sound plays lives in the instance (inline record, state
// object), never in the op, so one op serves every instance of its graph.
#pragma once

#include <cstdint>

#include "audio/graph/graph_instance.h"

namespace title {

class Graph;

// Value-binding kinds an op's output offers (see op_state.h).
inline constexpr uint32_t kBindingUnbound = 0xFFFFFFFFu;
inline constexpr uint32_t kBindingInert = 1;
inline constexpr uint32_t kBindingState = 4;

// The value of an op that offers none.
inline constexpr float kOpDefaultValue = 0.0f;

// A kernel an op offers a consumer's kernel slot: {type (0xFFFFFFFF: none), offset in the
// instance's state area}.
struct OfferedKernel {
  uint32_t kind;
  uint32_t ref;
};

class AudioOp {
 public:
  AudioOp(Graph* graph, uint32_t opcode) : graph_(graph), opcode_(opcode) {}
  virtual ~AudioOp() = default;
  AudioOp(const AudioOp&) = delete;
  AudioOp& operator=(const AudioOp&) = delete;

  // Reads the record data (after the opcode word); gives the address right after the record,
  // or null when a field the class relies on is refused (the build then fails).
  virtual const uint8_t* load(const uint8_t* data) = 0;
  // Bytes of the op's inline record in every instance.
  virtual uint32_t inline_size() const { return 0; }
  // Initialises the inline record and constructs the state object; false fails the creation,
  // and then the op has undone its own part (the ops before it are released).
  virtual bool instance_init(GraphInstance*) { return true; }
  virtual void control_tick(GraphInstance*) {}
  virtual void control_frame(GraphInstance*) {}
  virtual void audio_update(GraphInstance*) {}
  virtual void audio_pre_update(GraphInstance*) {}
  virtual void release() {}
  virtual void instance_release(GraphInstance*) {}
  // Once every op's instance_init has run: binds what the op reads of other ops' states.
  virtual void connect(GraphInstance*) {}
  // The kernel the op offers a mixing state's kernel slot: {type, offset in the state area};
  // ops without one give the empty slot {-1, 0}.
  virtual uint32_t source_kind(const GraphInstance*) const { return 0xFFFFFFFFu; }
  virtual uint32_t source_ref(const GraphInstance*) const { return 0; }
  // The kernel slots the op fills, one after the other, in the kernel list of a state it shapes
  // (a source's destinations, a mixing op's inputs); they run in that order. Most ops fill one:
  // {source_kind, source_ref}, the empty slot for ops without a kernel.
  virtual uint32_t kernel_slot_count() const { return 1; }
  virtual OfferedKernel offered_kernel(const GraphInstance* instance, uint32_t k) const {
    return k == 0 ? OfferedKernel{source_kind(instance), source_ref(instance)}
                  : OfferedKernel{0xFFFFFFFFu, 0};
  }
  virtual float value(GraphInstance*, uint32_t) const { return kOpDefaultValue; }
  virtual const char* type_name() const = 0;
  virtual uint32_t flags() const = 0;
  virtual void graph_notify(uint32_t) {}
  // The sample-source broadcast (sources only).
  virtual void source_notify(uint32_t) {}
  // A reader of the op's reached the end of its data while playing in that instance (sources).
  virtual void source_end_of_data(GraphInstance*) {}
  // Kernel slots the op offers a source that feeds it (one per channel of its kernel).
  virtual uint32_t source_channel_count(const GraphInstance*) const { return 1; }
  virtual uint32_t binding_kind() const { return kBindingUnbound; }
  virtual uint32_t state_offset() const { return 0xFFFFFFFFu; }
  // An event for this op in the instance whose inline area is given (only ops of event kind).
  virtual void deliver_event(uint8_t*) {}
  // An event from the title's request (a cue), which falls `start_offset` samples into the frame
  // being rendered: an op that starts sound for it starts it there. Others take a plain event.
  virtual void deliver_request_event(uint8_t* inline_area, uint32_t /*start_offset*/) {
    deliver_event(inline_area);
  }
  // On a tick without a control frame: the control frame of an op woken by a request in this
  // tick (a script a cue started), so the request is heard in the tick it arrives in.
  virtual void request_control_frame(GraphInstance*) {}
  // Claims the op's room in the state area: gets the running size, gives the new one.
  virtual uint32_t end_of_build(uint32_t running) { return running; }

  // Node slots. The op's vector output (x, y, z, w) in the instance whose inline area is given;
  // only ops whose vector_source() holds write it.
  virtual void vector_value(uint8_t*, float* out) const {
    if (out) out[0] = out[1] = out[2] = out[3] = 0.0f;
  }
  virtual bool vector_source() const { return false; }
  // A value stored from outside (flag 0x200), in the instance whose inline area is given.
  virtual void set_value(uint8_t*, float) {}
  // A command code below command_count().
  virtual void command(GraphInstance*, uint32_t) {}
  virtual uint32_t command_count() const { return 0; }
  // Checked once every op of the graph is built: null when the op's references to other ops
  // hold, else the rule they break (the build is then refused).
  virtual const char* link_fault() const { return nullptr; }

  const char* name() const { return name_; }
  Graph* graph() const { return graph_; }
  uint32_t opcode() const { return opcode_; }
  uint32_t record_offset() const { return record_offset_; }
  uint32_t inline_offset() const { return inline_offset_; }
  void set_inline_offset(uint32_t offset) { inline_offset_ = offset; }
  // The op's inline record in an instance.
  uint8_t* inline_record(const GraphInstance* instance) const {
    return instance->inline_record(inline_offset_);
  }

 protected:
  // The shared first step of every load: record offset and name address from the record.
  void load_base(const uint8_t* data);

  const char* name_ = nullptr;
  Graph* graph_;
  uint32_t opcode_;
  uint32_t record_offset_ = 0xFFFFFFFFu;
  uint32_t inline_offset_ = 0xFFFFFFFFu;
};

// Builds an op of one class in place; the op-class registry maps opcodes to them.
using OpFactory = AudioOp* (*)(void* place, Graph* graph, uint32_t opcode);

struct OpClassInfo {
  OpFactory construct = nullptr;
  uint32_t host_size = 0;   // bytes the arena reserves (the object's own size, aligned)
};

// The opcode -> class lookup a program is built with. The op-class registry names every class
// and so sits above the class libraries; whoever builds a program (the graph manager, the tools)
// hands its lookup down, and the graph links no class library.
struct OpClassLookup {
  const OpClassInfo* (*find)(uint32_t opcode);  // the class of an opcode, or null
  bool (*built)(uint32_t opcode);               // the image validator's test
};

template <typename Op>
AudioOp* op_construct(void* place, Graph* graph, uint32_t opcode) {
  return new (place) Op(graph, opcode);
}

// The registry entry of a class: its factory and its size.
template <typename Op>
constexpr OpClassInfo op_class_info() {
  return {&op_construct<Op>, static_cast<uint32_t>(sizeof(Op))};
}

}  // namespace title
