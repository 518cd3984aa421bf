// `MultiChannelOp`: the frame every multi-channel class shares. It binds the record (a header of
// H bytes with K and N in its last two words, then K input op indices and N output entries),
// reserves the op's `MultiChannelOpState` in the instance's state area, builds it per instance,
// binds its kernel slots (the K inputs) and its mixing inputs (the N entries' targets), ticks the
// class once per control frame and releases the state. The class gives its shape and its tick.
//
// Host form: the class's own block is the op's inline record in the instance; behind it the
// frame keeps one word of its own (which index faults it has already reported).
#pragma once

#include <cstdint>

#include "audio/channels/channel_constants.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/mc_state.h"

namespace title::channels {

struct MultiChannelShape {
  const char* type_name;
  uint32_t header_size;    // H
  uint16_t rows;           // a: channels of each entry's source
  uint16_t columns;        // b: the op's output channels
  uint32_t own_words;      // floats of the class's own block
  uint32_t target_flag;    // X: the format an entry's target must carry (0: no check)
};

// Receives the bindings of the connect pass.
class ChannelBinder {
 public:
  virtual ~ChannelBinder() = default;
  virtual void bind_input(uint32_t slot, uint32_t kind, uint32_t ref) = 0;
  virtual void bind_output(uint32_t entry, uint32_t kind, uint32_t ref) = 0;
};

class MultiChannelOp : public AudioOp {
 public:
  MultiChannelOp(Graph* graph, uint32_t opcode, const MultiChannelShape& shape)
      : AudioOp(graph, opcode), shape_(shape) {}

  // bind_record: offsets of the lists; gives the address past the record.
  const uint8_t* load(const uint8_t* data) override;
  // state_size: the own block, plus the frame's word.
  uint32_t inline_size() const override { return 4 * shape_.own_words + 4; }
  // finish_build: reserves the state (nothing, with one report, when K is 9 or more).
  uint32_t end_of_build(uint32_t running) override;
  // init_state: builds the state (K of 9 or more: one report, none built); then the own block.
  bool instance_init(GraphInstance* instance) override;
  void connect(GraphInstance* instance) override;
  // The class's tick, once per control frame, only over a state that was built.
  void control_frame(GraphInstance* instance) override;
  // release_state: destroys the state once; a second call, or one without a state, does nothing.
  void instance_release(GraphInstance* instance) override;
  const char* type_name() const override { return shape_.type_name; }
  uint32_t flags() const override;
  // What an entry of another mixing op binds: this op's state (3, offset) once reserved.
  uint32_t binding_kind() const override;
  uint32_t state_offset() const override { return mc_state_offset_; }

  uint32_t family_code() const { return kMultiChannelFamily; }
  uint32_t input_count() const;   // K
  uint32_t entry_count() const;   // N
  const MultiChannelShape& shape() const { return shape_; }
  // The instance's state, or null when none was built (or it was released).
  MultiChannelOpState* state(const GraphInstance* instance) const;
  float* own_block(const GraphInstance* instance) const;

 protected:
  virtual void init_own_block(float*) const {}
  virtual void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) = 0;

  // The input triple at this record offset, read now: its constant, or the source op's value
  // (an index past the op count is reported once per instance and reads 0).
  float param(GraphInstance* instance, uint32_t offset) const;
  // Entry i's target op index and its gain input.
  uint32_t entry_target(uint32_t i) const;
  float entry_gain(GraphInstance* instance, uint32_t i) const;
  // The target op of an op index, or null (reported once per instance) past the op count.
  AudioOp* op_at(GraphInstance* instance, uint32_t index) const;
  // The frame's connect pass into any binder, with the class's target test when it has one.
  void connect_into(GraphInstance* instance, ChannelBinder* binder) const;
  void report_input_count() const;
  bool reserved() const { return reserved_; }

  const uint8_t* record_ = nullptr;

 private:
  uint32_t* frame_word(const GraphInstance* instance) const;
  void report_index_once(GraphInstance* instance, uint32_t index) const;

  MultiChannelShape shape_;
  uint32_t input_list_offset_ = 0;   // record offsets of the lists
  uint32_t entry_list_offset_ = 0;
  uint32_t mc_state_offset_ = 0;
  bool reserved_ = false;
  uint32_t kernel_slots_ = 0;  // the inputs' kernels, each input's one after the other
};

// Registers every multi-channel class on its opcode.
void register_channel_op_classes(OpClassInfo* classes);

}  // namespace title::channels
