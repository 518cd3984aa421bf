// What every sample-source class shares: the record's input triples, the sample lookup by two
// names, the resample decision, the rate and gain refresh from the four sound inputs, the start
// frame of an offset and the completion trigger. The classes keep their per-instance blocks in
// the instance's inline area (their caches and value ports) and state area (readers, ramp
// states and mixing states), and hold no instance data themselves.
#pragma once

#include <cstdint>

#include "audio/graph/audio_op.h"
#include "audio/graph/graph.h"
#include "audio/graph/op_state.h"
#include "audio/sources/resource_table.h"
#include "audio/sources/source_constants.h"

namespace title {

// The last values seen of the four sound inputs.
struct SoundInputCaches {
  float pitch;
  float rate;
  float level;
  float gain;
};

// Record offsets of the four sound inputs of a class.
struct SoundInputLayout {
  uint32_t pitch;
  uint32_t rate;
  uint32_t level;
  uint32_t gain;
};

// What a refresh found: the products to send when their inputs changed.
struct SoundRefresh {
  bool rate_changed = false;
  bool gain_changed = false;
  float rate = kUnitCeiling;  // rate x pow(base, pitch)
  float gain = kUnitCeiling;  // gain x exp(level x A x B)
};

// pow(kPowBase, pitch) in single precision; 1 for the neutral pitch.
float source_pitch_factor(float pitch);
// exp(level x A x B) in single precision; 1 for the neutral level.
float source_level_factor(float level);
// An input counts as changed unless it compares equal to its cache (a NaN always changes).
inline bool source_input_changed(float value, float cache) { return !(value == cache); }
// offset x frames, truncated toward zero to 64 bits (NaN the most negative, overflow the
// largest), low 32 bits.
uint32_t source_start_frame(float offset, uint32_t frames);

class SampleSourceOp : public AudioOp {
 public:
  SampleSourceOp(Graph* graph, uint32_t opcode) : AudioOp(graph, opcode) {}

  // The class's sample query: the resource table's kind of the sample (our fourth query: what
  // reader the op builds is the one fact about a sample its callers need).
  virtual uint32_t sample_query() const = 0;
  uint32_t command_count() const override { return kSourcePortCount; }
  uint32_t binding_kind() const override { return kBindingState; }

 protected:
  // The record as it lies in the image.
  const uint8_t* record() const { return graph_->program_start() + record_offset_; }
  uint32_t record_word(uint32_t offset) const;
  // The kernel slots the `count` destinations listed at record offset `list` fill, each
  // destination's kernels one after the other (see offered_kernels.h).
  uint32_t destination_kernel_slots(uint32_t list, uint32_t count) const;
  // Writes destination `index`'s kernels into the state's slots from `first`; the slot after.
  uint32_t bind_destination_kernels(OpStateBase* state, uint32_t first, uint32_t index,
                                    const GraphInstance* instance) const;
  // An input triple: its constant, or the named op's value for the instance.
  float input(GraphInstance* instance, uint32_t offset) const;
  // The triple is the constant `value`, unconnected.
  bool input_is_constant(uint32_t offset, float value) const;
  const char* text_at(uint32_t name_offset) const { return graph_->name_base() + name_offset; }

  // Acquires the sample named by (first, second) text offsets. 0 on failure (reported, the op
  // then plays nothing); the lookup's streamed flag counts in the graph.
  uint32_t lookup_sample(uint32_t first_name, uint32_t second_name);
  void release_sample(uint32_t handle);
  uint32_t sample_kind(uint32_t handle) const;
  // The sample's description (its resolution by handle); false, reported with both names, when
  // the table has none.
  bool describe_sample(uint32_t handle, uint32_t first_name, uint32_t second_name,
                       SampleSource* out) const;
  // 0 only for a 48 kHz sample whose rate and pitch inputs are the unconnected neutral
  // constants: it plays straight, without smoothing or resampling.
  uint8_t resample_flag(uint32_t sample_rate, const SoundInputLayout& inputs) const;
  // Notes, once the record is loaded, whether the four sound inputs at `inputs` are all
  // unconnected constants, and their values: a refresh then reads nothing while the caches hold
  // them. Each class calls it from its load with the layout it refreshes with.
  void note_sound_inputs(const SoundInputLayout& inputs);
  // Reads the four inputs into the caches; the changed products to send. Constant inputs the
  // caches already hold would each compare equal: nothing changed, and nothing is read (every
  // player refreshes once a tick, so the check is inline). The validator refuses a non-finite
  // constant; a NaN would take the full path anyway.
  SoundRefresh refresh_sound(GraphInstance* instance, const SoundInputLayout& inputs,
                             SoundInputCaches* caches) const {
    if (sound_inputs_constant_ && sound_constants_.rate == caches->rate &&
        sound_constants_.pitch == caches->pitch && sound_constants_.gain == caches->gain &&
        sound_constants_.level == caches->level) {
      return {};
    }
    return read_sound_inputs(instance, inputs, caches);
  }
  // Triggers the completion target t (none: -1). An op that takes no triggers, or an index
  // past the op count, is reported (through an assertion when `assert_on_refusal`, else a debug
  // line) and not triggered.
  void trigger_completion(uint32_t t, uint8_t* inline_area, bool assert_on_refusal) const;

 private:
  // refresh_sound's reads, input by input.
  SoundRefresh read_sound_inputs(GraphInstance* instance, const SoundInputLayout& inputs,
                                 SoundInputCaches* caches) const;

  // Most players' sound inputs are constants of the record, which never change: their refresh,
  // once per tick for every player, was a large part of a tick at rest.
  bool sound_inputs_constant_ = false;
  SoundInputCaches sound_constants_{};
};

}  // namespace title
