/*
 * Supplies the steps that sample sources have in common, from reading big-endian record words to
 * sending a completion event. A class turns names into handles with lookup_sample, where 0 means
 * no sample; release_sample and sample_kind accept that 0. During loading it calls
 * note_sound_inputs, whose constants let refresh_sound skip read_sound_inputs while the instance's
 * caches already match. Those caches belong to the caller, so one op can serve several instances.
 */
#include "audio/sources/sample_source_op.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "audio/base/audio_diag.h"
#include "audio/graph/offered_kernels.h"
#include "audio/graph/opcode_table.h"
#include "audio/sources/graph_op_access.h"

namespace title {

float source_pitch_factor(float pitch) {
  if (pitch == kFloorValue) return 1.0f;
  return static_cast<float>(std::pow(kPowBase, static_cast<double>(pitch)));
}

float source_level_factor(float level) {
  if (level == kFloorValue) return 1.0f;
  // The products are formed in float from left to right and only the exp runs in double;
  // regrouping the two constants could change the last bits of the result.
  const float exponent = level * kLevelScaleA * kLevelScaleB;
  return static_cast<float>(std::exp(static_cast<double>(exponent)));
}

// An offset of 0.25 in 48000 frames gives 12000. A product of -1.5 truncates to -1 and comes out
// as 4294967295. NaN, which an infinite offset with 0 frames also yields, ends as 0 because the
// low half of the smallest 64-bit value is zero; positive overflow ends as 4294967295.
uint32_t source_start_frame(float offset, uint32_t frames) {
  const float product = offset * static_cast<float>(frames);
  int64_t frame;
  if (std::isnan(product)) {
    frame = std::numeric_limits<int64_t>::min();
  } else if (product >= 9.2233720368547758e18f) {
    frame = std::numeric_limits<int64_t>::max();
  } else if (product <= -9.2233720368547758e18f) {
    frame = std::numeric_limits<int64_t>::min();
  } else {
    frame = static_cast<int64_t>(product);
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(frame));
}

uint32_t SampleSourceOp::record_word(uint32_t offset) const {
  return load_be32(record() + offset);
}

// Sizes the slots that bind_destination_kernels later fills, so both must go over the same list.
uint32_t SampleSourceOp::destination_kernel_slots(uint32_t list, uint32_t count) const {
  uint32_t slots = 0;
  for (uint32_t i = 0; i < count; ++i) slots += graph_kernel_slots_of(graph_, record_word(list + 4 * i));
  return slots;
}

uint32_t SampleSourceOp::bind_destination_kernels(OpStateBase* state, uint32_t first,
                                                  uint32_t index,
                                                  const GraphInstance* instance) const {
  return op_state_bind_offered_kernels(state, first, graph_->op(index), instance);
}

// A triple holds the source op's index at 0, a word passed on to graph_op_value at 4, and at 8 the
// constant used when the index is kNoIndex.
float SampleSourceOp::input(GraphInstance* instance, uint32_t offset) const {
  const uint8_t* triple = record() + offset;
  const uint32_t source = load_be32(triple);
  if (source == kNoIndex) return load_be_float(triple + 8);
  return graph_op_value(graph_, source, instance, load_be32(triple + 4));
}

// A connected input fails the test even if it currently yields the value, since it may change
// later.
bool SampleSourceOp::input_is_constant(uint32_t offset, float value) const {
  const uint8_t* triple = record() + offset;
  return load_be32(triple) == kNoIndex && load_be_float(triple + 8) == value;
}

uint32_t SampleSourceOp::lookup_sample(uint32_t first_name, uint32_t second_name) {
  AudioResourceTable* table = graph_->resources();
  if (!table) {
    // A graph built without samples (the assembler's check, a tool): the op plays nothing.
    return 0;
  }
  uint32_t handle = 0;
  uint8_t streamed = 0;
  const uint32_t result = table->resource_table_acquire(text_at(first_name), text_at(second_name),
                                                        &handle, &streamed);
  if (result != kResourceOk) {
    // Reports just the first failure in a set, so one absent file does not produce a message for
    // each of its samples. The caller gets 0 either way.
    if (table->first_failure_in_set(text_at(first_name))) {
      AUDIO_FATAL("sample source %s: no sample %s in %s (result %u); later failures in it are "
                  "counted",
                  name_, text_at(second_name), text_at(first_name), result);
    }
    return 0;
  }
  // Reached only after a successful acquire, so a failed lookup never adds to the graph's count.
  if (streamed) graph_->graph_flagged_source_increment();
  return handle;
}

void SampleSourceOp::release_sample(uint32_t handle) {
  if (handle != 0 && graph_->resources()) graph_->resources()->audio_resource_release(handle);
}

uint32_t SampleSourceOp::sample_kind(uint32_t handle) const {
  if (handle == 0 || !graph_->resources()) return kResourceTypeUnknown;
  return graph_->resources()->audio_resource_sample_type(handle);
}

bool SampleSourceOp::describe_sample(uint32_t handle, uint32_t first_name, uint32_t second_name,
                                     SampleSource* out) const {
  *out = SampleSource{};
  AudioResourceTable* table = graph_->resources();
  if (!table || table->resolve_by_handle(handle, out) != kResourceOk) {
    audio_error_printf("sample source %s: no description of %s in %s", name_,
                       text_at(second_name), text_at(first_name));
    return false;
  }
  return true;
}

uint8_t SampleSourceOp::resample_flag(uint32_t sample_rate,
                                      const SoundInputLayout& inputs) const {
  // All three conditions must hold: a 44100 Hz sample gets 1 even with neutral inputs, and so does
  // a 48 kHz sample whose pitch is connected.
  const bool straight = sample_rate == kSourceNativeRate &&
                        input_is_constant(inputs.rate, kUnitCeiling) &&
                        input_is_constant(inputs.pitch, kFloorValue);
  return straight ? 0 : 1;
}

// The value word is noted for connected inputs too, but refresh_sound uses the noted values only
// when all four are unconnected.
void SampleSourceOp::note_sound_inputs(const SoundInputLayout& inputs) {
  const auto constant = [&](uint32_t offset) { return load_be32(record() + offset) == kNoIndex; };
  sound_inputs_constant_ = constant(inputs.pitch) && constant(inputs.rate) &&
                           constant(inputs.level) && constant(inputs.gain);
  const auto value = [&](uint32_t offset) { return load_be_float(record() + offset + 8); };
  sound_constants_ = {value(inputs.pitch), value(inputs.rate), value(inputs.level),
                      value(inputs.gain)};
}

// Rate and pitch make one product, gain and level the other, so a change in either input
// recomputes its product from both. If only gain changed, out.rate keeps its default rather than
// the current rate; callers must test the flags before using a value.
SoundRefresh SampleSourceOp::read_sound_inputs(GraphInstance* instance,
                                               const SoundInputLayout& inputs,
                                               SoundInputCaches* caches) const {
  SoundRefresh out;
  const float rate = input(instance, inputs.rate);
  if (source_input_changed(rate, caches->rate)) {
    caches->rate = rate;
    out.rate_changed = true;
  }
  const float pitch = input(instance, inputs.pitch);
  if (source_input_changed(pitch, caches->pitch)) {
    caches->pitch = pitch;
    out.rate_changed = true;
  }
  if (out.rate_changed) out.rate = rate * source_pitch_factor(pitch);
  const float gain = input(instance, inputs.gain);
  if (source_input_changed(gain, caches->gain)) {
    caches->gain = gain;
    out.gain_changed = true;
  }
  const float level = input(instance, inputs.level);
  if (source_input_changed(level, caches->level)) {
    caches->level = level;
    out.gain_changed = true;
  }
  if (out.gain_changed) out.gain = gain * source_level_factor(level);
  return out;
}

void SampleSourceOp::trigger_completion(uint32_t t, uint8_t* inline_area,
                                        bool assert_on_refusal) const {
  if (t == kNoIndex) return;
  const bool takes = (graph_op_flags(graph_, t) & kTakesTriggers) != 0;
  if (!takes) {
    // Both branches end in the return below, so a target that refuses triggers gets no event even
    // where execution continues past the assertion.
    if (assert_on_refusal) {
      AUDIO_ASSERT(false, nullptr);
    } else {
      audio_debug_printf("sample source %s: completion target %u takes no triggers", name_, t);
    }
    return;
  }
  graph_op_send_event(graph_, t, inline_area);
}

}  // namespace title
