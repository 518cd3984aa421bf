// `NodeOp`: the frame every node op shares. A node op carries no samples: it works on control
// values (one float, or one 3-vector, per output) once per control frame and on events. Its
// record stays in the image and is read in place; everything that changes lives in its state
// block in the instance's inline area. Inputs are pulled: a `ParamInput` is the source op's
// value at the moment it is read, or the record's constant when it names no op.
#pragma once

#include <cstdint>

#include "audio/graph/audio_op.h"

namespace title {

// The record's 12-byte scalar input: source op index (kNoIndex: the constant), selector, constant.
struct ParamInput {
  uint32_t source;
  uint32_t selector;
  float constant;
};
inline constexpr uint32_t kParamInputBytes = 12;

// Node ops sit in list B and offer a value; event and set-value bits are added per class.
inline constexpr uint32_t kNodeFlags = 0x10000040;

class NodeOp : public AudioOp {
 public:
  using AudioOp::AudioOp;
  uint32_t flags() const override { return kNodeFlags; }

  // The engine's tick counter: the stamp of the once-per-tick guards (0 without an engine).
  static uint32_t node_tick_count();

 protected:
  // The record body (just past the opcode word) and its big-endian words.
  const uint8_t* body() const;
  uint32_t word_at(uint32_t offset) const;
  float float_at(uint32_t offset) const;
  ParamInput param_at(uint32_t offset) const;

  // `read_param_input`: the constant, or the source's value with the selector, read now.
  float read_param(GraphInstance* instance, uint32_t offset) const;
  float read_param(GraphInstance* instance, const ParamInput& input) const;
  // A bare source reference {op index, selector} at the offset: always an op.
  float read_source(GraphInstance* instance, uint32_t offset) const;
  // `read_vector_input`: the op's vector (x, y, z, w); the zero vector for a bad index.
  void read_vector(GraphInstance* instance, uint32_t index, float out[4]) const;
  // The state block of the op in an instance.
  template <typename State>
  State* state(const GraphInstance* instance) const {
    return reinterpret_cast<State*>(inline_record(instance));
  }
  template <typename State>
  State* state_in(uint8_t* inline_area) const {
    return reinterpret_cast<State*>(inline_area + inline_offset_);
  }
  // The control period's divider word of the instance (the graph's tick divider).
  static float divider(const GraphInstance* instance);
  // Sends an event to op `target` in the instance (nothing for kNoIndex; a diagnostic naming
  // `what` when the target takes no events).
  void send_event(GraphInstance* instance, uint32_t target, const char* what) const;
  // The once-per-tick guard: true (and the stamp set to the engine's tick counter) for the
  // first call in a tick; false for later ones, which return the stored result.
  static bool once_per_tick(uint32_t* stamp);
  // Writes a vector output (x, y, z, w); a null destination is reported and left alone.
  static void vector_out(float* out, float x, float y, float z, float w);
  // An output the class does not define: reported, 0.
  float undefined_output(uint32_t output) const;

  // Load helpers. Every op index the record holds must lie below the record count; the refusal
  // names the op and the rule (the builder adds the record).
  bool index_valid(uint32_t index) const;
  bool param_valid(uint32_t offset) const;
  bool refuse(const char* rule) const;
  // Link checks (after every op is built): null, or the rule the reference breaks.
  const char* vector_link(uint32_t index) const;
  const char* event_link(uint32_t index) const;
};

}  // namespace title
