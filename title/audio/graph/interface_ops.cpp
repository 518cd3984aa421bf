/*
 * Carries out the ops through which the title drives and reads a sound program. What load reads
 * stays in the op and is shared by the graph's instances; what differs per instance lies in the
 * inline area, which instance_init must fill before values are read or commands delivered. Changes
 * from the title travel as commands on the engine's ring, while reads of outputs and event counts
 * go straight to the instance and rely on a mutex or an atomic.
 */
#include "audio/graph/interface_ops.h"

#include <cmath>
#include <cstring>
#include <new>

#include "audio/base/audio_diag.h"
#include "audio/base/engine_core.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"

namespace title {

namespace {

float Length(const float xyz[3]) {
  return std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]);
}

// Null while there is no engine core; the posting calls below then return 0.
EngineCommandRing* Ring() {
  AudioEngineCore* engine = audio_engine_core();
  return engine ? &engine->ring() : nullptr;
}

}  // namespace

// Graph::op gives null from the op count up, so a bad index yields kAudioBaseConstant and never
// reads past the op array. The graph itself must not be null.
float graph_op_value(const Graph* graph, uint32_t index, GraphInstance* instance,
                     uint32_t argument) {
  AudioOp* op = graph->op(index);
  if (!op) {
    AUDIO_ASSERT(false, "op index past the op count");
    return kAudioBaseConstant;
  }
  return op->value(instance, argument);
}

// Control.

const uint8_t* ControlOp::load(const uint8_t* data) {
  load_base(data);
  default_value_ = load_be_float(data + 4);
  return data + 8;
}

bool ControlOp::instance_init(GraphInstance* instance) {
  *value_address(instance) = default_value_;
  return true;
}

float ControlOp::value(GraphInstance* instance, uint32_t k) const {
  if (k != 0) {
    AUDIO_ASSERT(false, "control value: component past 0");
    return kAudioBaseConstant;
  }
  return *value_address(instance);
}

// Receives the start of the instance's whole inline area, so the op adds its own offset to reach
// its float.
void ControlOp::set_value(uint8_t* inline_area, float value) {
  std::memcpy(inline_area + inline_offset_, &value, sizeof value);
}

// Output.

const uint8_t* OutputOp::load(const uint8_t* data) {
  load_base(data);
  input_ = load_be32(data + 4);
  input_argument_ = load_be32(data + 8);
  constant_ = load_be_float(data + 12);
  return data + 16;
}

bool OutputOp::instance_init(GraphInstance* instance) {
  // The inline area is raw storage and the record holds a mutex, so placement new has to build it
  // before the first lock.
  new (record(instance)) OutputRecord{constant_, {}};
  return true;
}

// Ends the mutex by hand, because freeing the instance's block runs no destructor for a record
// made by placement new. The memory itself stays with the block.
void OutputOp::instance_release(GraphInstance* instance) { record(instance)->~OutputRecord(); }

void OutputOp::control_frame(GraphInstance* instance) {
  // The input is evaluated before the lock is taken, so a reader in read_locked waits for the
  // store of one float and not for the ops behind the input.
  const float value = input_ == kNoIndex
                          ? constant_
                          : graph_op_value(graph_, input_, instance, input_argument_);
  OutputRecord* r = record(instance);
  std::lock_guard<std::mutex> hold(r->lock);
  r->value = value;
}

float OutputOp::read_locked(const GraphInstance* instance) const {
  OutputRecord* r = record(instance);
  std::lock_guard<std::mutex> hold(r->lock);
  return r->value;
}

// Cue.

const uint8_t* CueOp::load(const uint8_t* data) {
  load_base(data);
  target_ = load_be32(data + 4);
  return data + 8;
}

void CueOp::deliver_event(uint8_t* inline_area) {
  // The area is passed on unchanged: it belongs to the whole instance, and the target finds its
  // own record in it, as the event counter does with its inline offset.
  if (AudioOp* target = EventTarget()) target->deliver_event(inline_area);
}

void CueOp::deliver_request_event(uint8_t* inline_area, uint32_t start_offset) {
  if (AudioOp* target = EventTarget()) target->deliver_request_event(inline_area, start_offset);
}

// Load stores the target index unchecked, so it is checked here on each delivery; a null result
// drops the event.
AudioOp* CueOp::EventTarget() const {
  AudioOp* target = graph_->op(target_);
  if (!target) {
    AUDIO_ASSERT(false, "cue target past the op count");
    return nullptr;
  }
  if (!(target->flags() & kOpFlagEvent)) {
    audio_debug_printf("cue %s: target %s does not accept events", name_, target->name());
    return nullptr;
  }
  return target;
}

// Event counter.

const uint8_t* EventCounterOp::load(const uint8_t* data) {
  load_base(data);
  return data + 4;
}

bool EventCounterOp::instance_init(GraphInstance* instance) {
  new (count(instance->inline_area)) std::atomic<uint32_t>(0);
  return true;
}

void EventCounterOp::deliver_event(uint8_t* inline_area) {
  count(inline_area)->fetch_add(1, std::memory_order_relaxed);
}

// The exchange returns and zeroes the count in one step: after three events a clearing read gives
// 3, and a fourth arriving meanwhile is counted in this result or in the next. Relaxed order is
// enough because the count publishes no other data.
uint32_t EventCounterOp::read(const GraphInstance* instance, bool clear) const {
  std::atomic<uint32_t>* c = count(instance->inline_area);
  return clear ? c->exchange(0, std::memory_order_relaxed) : c->load(std::memory_order_relaxed);
}

// Vector control.

const uint8_t* VectorControlOp::load(const uint8_t* data) {
  load_base(data);
  for (int i = 0; i < 3; ++i) xyz_[i] = load_be_float(data + 4 + 4 * i);
  return data + 16;
}

bool VectorControlOp::instance_init(GraphInstance* instance) {
  float* v = vector_address(instance);
  for (int i = 0; i < 3; ++i) v[i] = xyz_[i];
  // The length is stored beside the components so that value needs no square root: (3, 4, 0) is
  // kept as 3, 4, 0, 5.
  v[3] = Length(xyz_);
  return true;
}

// Component 0 is the length and 1 to 3 are x, y and z, unlike the storage order: with 3, 4, 0, 5
// stored, k = 0 gives 5 and k = 2 reads v[1], which is 4.
float VectorControlOp::value(GraphInstance* instance, uint32_t k) const {
  const float* v = vector_address(instance);
  switch (k) {
    case 0: return v[3];
    case 1: case 2: case 3: return v[k - 1];
    default:
      AUDIO_ASSERT(false, "vector control value: component past 3");
      return kAudioBaseConstant;
  }
}

void VectorControlOp::vector_value(uint8_t* inline_area, float* out) const {
  if (!out) {
    AUDIO_ASSERT(false, "vector control: no destination");
    return;
  }
  // Copies three floats so the stored length stays behind; out needs room for four.
  std::memcpy(out, inline_area + inline_offset_, 3 * sizeof(float));
  out[3] = 0.0f;
}

// Builders and readers.

uint32_t engine_post_set_control(ControlOp* op, GraphInstance* instance, float value) {
  EngineCommandRing* ring = Ring();
  if (!op || !instance || !ring) return 0;
  // The payload holds raw pointers, so the op and the instance must live until the command has
  // run.
  const StoreValuePayload payload{op, op->value_address(instance), value};
  return audio_command_post(ring, kCommandStoreValue, sizeof payload, &payload);
}

uint32_t engine_post_set_vector(VectorControlOp* op, GraphInstance* instance,
                                const float xyz[3]) {
  EngineCommandRing* ring = Ring();
  if (!op || !instance || !ring) return 0;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(xyz[i])) {
      AUDIO_ASSERT(false, "non-finite vector component");
      break;
    }
  }
  const SetVectorPayload payload{op, op->vector_address(instance), xyz[0], xyz[1], xyz[2]};
  return audio_command_post(ring, kCommandSetVector, sizeof payload, &payload);
}

uint32_t engine_post_trigger(CueOp* op, GraphInstance* instance) {
  EngineCommandRing* ring = Ring();
  if (!op || !instance || !ring) return 0;
  // Sends the start of the inline area and not a record address, since the cue hands the area on
  // to its target.
  const DeliverEventPayload payload{op, instance->inline_area};
  return audio_command_post(ring, kCommandDeliverEvent, sizeof payload, &payload);
}

float engine_read_output_locked(OutputOp* op, GraphInstance* instance) {
  if (!op || !instance) return kAudioBaseConstant;
  return op->read_locked(instance);
}

uint32_t engine_read_state_word(EventCounterOp* op, GraphInstance* instance, bool clear) {
  if (!op || !instance) return 0;
  return op->read(instance, clear);
}

}  // namespace title
