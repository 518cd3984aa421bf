// The engine interface ops: the knobs and read-outs a sound program shows the title. Controls
// (0), outputs (1), cues (2), event counters (3) and vector controls (4); found by name through
// the graph's single-bit lookups, changed through the command ring and read per instance.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/graph/audio_op.h"

namespace title {

class ControlOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(float); }
  bool instance_init(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t k) const override;
  const char* type_name() const override { return "control"; }
  // 0x200: a script's store reaches it through set_value.
  uint32_t flags() const override { return 0x00000241; }
  void set_value(uint8_t* inline_area, float value) override;
  // The record's default, read from the program.
  float control_record_default() const { return default_value_; }
  float* value_address(const GraphInstance* instance) const {
    return reinterpret_cast<float*>(inline_record(instance));
  }

 private:
  float default_value_ = 0.0f;
};

// The output's inline record: its value under its own lock (built and destroyed with the
// instance).
struct OutputRecord {
  float value;
  std::mutex lock;
};

class OutputOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(OutputRecord); }
  bool instance_init(GraphInstance* instance) override;
  void instance_release(GraphInstance* instance) override;
  // The output's per-tick step (list B): recomputes the value from its input or constant.
  void control_frame(GraphInstance* instance) override;
  const char* type_name() const override { return "output"; }
  uint32_t flags() const override { return 0x10000002; }
  float read_locked(const GraphInstance* instance) const;

 private:
  OutputRecord* record(const GraphInstance* instance) const {
    return reinterpret_cast<OutputRecord*>(inline_record(instance));
  }
  uint32_t input_ = 0xFFFFFFFFu;
  uint32_t input_argument_ = 0;
  float constant_ = 0.0f;
};

class CueOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override;
  const char* type_name() const override { return "cue"; }
  uint32_t flags() const override { return 0x00400004; }
  // The cue command (audio thread): delivers an event to the target in the instance whose
  // inline area is given; a target without the event kind gets a diagnostic line instead.
  void deliver_event(uint8_t* inline_area) override;
  // The same, from a request: the target learns where in the frame the request falls.
  void deliver_request_event(uint8_t* inline_area, uint32_t start_offset) override;
  uint32_t target() const { return target_; }

 private:
  // The target, or null (reported) when it is past the op count or takes no events.
  AudioOp* EventTarget() const;
  uint32_t target_ = 0;
};

class EventCounterOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(std::atomic<uint32_t>); }
  bool instance_init(GraphInstance* instance) override;
  const char* type_name() const override { return "event counter"; }
  uint32_t flags() const override { return 0x00000088; }
  void deliver_event(uint8_t* inline_area) override;
  // The count, cleared in the same step when clear is set (no delivery is lost between).
  uint32_t read(const GraphInstance* instance, bool clear) const;

 private:
  std::atomic<uint32_t>* count(uint8_t* inline_area) const {
    return reinterpret_cast<std::atomic<uint32_t>*>(inline_area + inline_offset_);
  }
};

class VectorControlOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return 4 * sizeof(float); }
  bool instance_init(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t k) const override;
  const char* type_name() const override { return "vector control"; }
  uint32_t flags() const override { return 0x00000050; }
  // x, y, z and 0.
  void vector_value(uint8_t* inline_area, float* out) const override;
  bool vector_source() const override { return true; }
  // x, y, z, length.
  float* vector_address(const GraphInstance* instance) const {
    return reinterpret_cast<float*>(inline_record(instance));
  }

 private:
  float xyz_[3] = {};
};

// Title-side builders: each posts one command and gives the post's result; 0 and nothing posted
// for a null instance or op.
uint32_t engine_post_set_control(ControlOp* op, GraphInstance* instance, float value);
uint32_t engine_post_set_vector(VectorControlOp* op, GraphInstance* instance, const float xyz[3]);
uint32_t engine_post_trigger(CueOp* op, GraphInstance* instance);
// Readers: the output's value under its lock; the event count (cleared when asked).
float engine_read_output_locked(OutputOp* op, GraphInstance* instance);
uint32_t engine_read_state_word(EventCounterOp* op, GraphInstance* instance, bool clear);

// The value of op `index` of the graph for the instance: c0 for an index past the op count.
float graph_op_value(const Graph* graph, uint32_t index, GraphInstance* instance,
                     uint32_t argument);

}  // namespace title
