/*
 * Puts a sine tone and a two-input mix into the op system's tables so that tests can build graphs
 * from them. Registration supplies the sine's callbacks, the two record layouts and the two
 * constructors. An op reads its fields in load, takes a stretch of the instance state area in
 * end_of_build, and builds its states there in instance_init, so those calls must come in that
 * order. The ops keep only fields and offsets; what changes while sound plays lives in each
 * instance's state area.
 */
#include "tests/audio/support/test_ops.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "audio/base/audio_memory.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/graph/opcode_table.h"
#include "audio/graph/ramp_state.h"
#include "audio/registry/op_class_registry.h"

namespace prismora::test {

namespace {

using namespace title;

// Turns Hz into cycles a sample, so the pitch is right only where the output plays at this rate.
constexpr double kSampleRate = 48000.0;

// The sine source state: a phase that runs on across ticks.
struct SineState {
  // Must stay first: the callbacks receive a pointer to this base and cast it to the whole
  // SineState.
  OpStateBase base;
  double phase;       // in cycles, 0..1
  double frequency;   // Hz
  float rate;         // the ramp's input value: a frequency multiplier
  uint32_t pad;
};

void SineSetInputValue(OpStateBase* s, const TickContext*, float value) {
  reinterpret_cast<SineState*>(s)->rate = value;
}

uint32_t SineRender(OpStateBase* s, float* out, const TickContext*) {
  auto* sine = reinterpret_cast<SineState*>(s);
  // Worked out once a block, so a new rate is heard from the next block on. At 440 Hz and rate 1
  // the step is about 0.00917 cycles, or some 109 samples a cycle.
  const double step = sine->frequency * sine->rate / kSampleRate;
  for (uint32_t n = 0; n < kAudioBlockSamples; ++n) {
    out[n] = static_cast<float>(std::sin(2.0 * std::numbers::pi * sine->phase));
    sine->phase += step;
    // Drops the whole cycles, which keeps the phase precise over long runs. It also holds for a
    // negative step: -0.25 minus its floor of -1 gives 0.75.
    sine->phase -= std::floor(sine->phase);
  }
  return 1;
}

// The sine has no end, so the answer is 1 whatever its state.
uint32_t SineActive(const OpStateBase*) { return 1; }

const SourceStateOps kSineOps{&SineSetInputValue, &SineRender, &SineActive, nullptr};

constexpr uint32_t kToneFlags = kOpFlagListA | kOpFlagListC | 0x00000800;
constexpr uint32_t kMixFlags = kOpFlagListC | 0x00000800;

// Keeps two states side by side in the instance's area: a ramp, and behind it the sine that is the
// ramp's input.
class TestToneOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    // ToneRow gives this field offset 8 and load finds it at 4: the row counts from four bytes
    // before data. A field moved in one place must move in the other.
    frequency_ = load_be_float(data + 4);
    level_ = load_be32(data + 8);
    step_mode_ = load_be32(data + 12) != 0;
    return data + 16;
  }
  uint32_t inline_size() const override { return 4; }
  uint32_t end_of_build(uint32_t running) override {
    state_offset_ = running;
    // Returns the next free offset. The sine's size is rounded up to a multiple of 16, so 40 bytes
    // would claim 48.
    return running + ramp_state_size(0) + ((sizeof(SineState) + 15) & ~15u);
  }
  bool instance_init(GraphInstance* instance) override {
    RampState* ramp = Ramp(instance);
    ramp_state_init(ramp, 0, 1, 0, step_mode_ ? 1 : 0);
    auto* sine = reinterpret_cast<SineState*>(instance->state_area + SineOffset());
    op_state_base_construct(&sine->base, kTestSineStateKind, 0, 0);
    sine->phase = 0.0;
    sine->frequency = frequency_;
    sine->rate = 1.0f;
    // The ramp is told the sine's kind and its offset in the state area, not its address, so both
    // must match the state constructed above.
    ramp_state_set_input(ramp, static_cast<int32_t>(kTestSineStateKind), SineOffset());
    // Without a level op the tone stays at unit gain, as control_frame then leaves the target
    // alone. With one, the target is 0 until the first control_frame reads the op's value.
    ramp_state_set_target(ramp, level_ == kNoIndex ? kUnitGain : 0.0f);
    return true;
  }
  void instance_release(GraphInstance* instance) override {
    ramp_state_destroy(Ramp(instance));
    op_state_destroy(reinterpret_cast<OpStateBase*>(instance->state_area + SineOffset()));
  }
  // Once per control frame the target follows the level op.
  void control_frame(GraphInstance* instance) override {
    if (level_ == kNoIndex) return;
    ramp_state_set_target(Ramp(instance), graph_op_value(graph_, level_, instance, 0));
  }
  void audio_update(GraphInstance* instance) override {
    // Only the ramp is processed here; the sine is reached as its input, through kSineOps.
    op_state_process(&Ramp(instance)->base, &instance->tick);
  }
  const char* type_name() const override { return "test tone"; }
  uint32_t flags() const override { return kToneFlags; }
  uint32_t binding_kind() const override { return kBindingState; }
  uint32_t state_offset() const override { return state_offset_; }

 private:
  RampState* Ramp(const GraphInstance* instance) const {
    return reinterpret_cast<RampState*>(instance->state_area + state_offset_);
  }
  // Uses the same ramp_state_size(0) as end_of_build; if the two differed, the sine could overlap
  // the ramp or run past the space claimed.
  uint32_t SineOffset() const { return state_offset_ + ramp_state_size(0); }
  float frequency_ = 440.0f;
  uint32_t level_ = kNoIndex;
  bool step_mode_ = false;
  uint32_t state_offset_ = 0;
};

class TestMixOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    inputs_[0] = load_be32(data + 4);
    inputs_[1] = load_be32(data + 8);
    gain_ = load_be_float(data + 12);
    return data + 16;
  }
  uint32_t inline_size() const override { return 4; }
  uint32_t end_of_build(uint32_t running) override {
    state_offset_ = running;
    // The shape 2, 1, 1, 0 must match the one instance_init passes to op_state_init, or the state
    // would not fit its claim.
    return mc_state_claim(running, 2, 1, 1, 0);
  }
  bool instance_init(GraphInstance* instance) override {
    MultiChannelOpState* s = op_state_init(instance->state_area + state_offset_, 0, 2, 1, 1, 0);
    for (uint32_t i = 0; i < 2; ++i) {
      AudioOp* input = graph_->op(inputs_[i]);
      // Either index may name no op. The state already exists by then, perhaps with input 0
      // connected, so it is destroyed before the failure is reported.
      if (!input) {
        mc_state_destroy(s);
        return false;
      }
      // Reads the input's offset, so the input's end_of_build must have run before this instance
      // is set up.
      mc_state_set_input(s, i, input->binding_kind(), input->state_offset());
      mc_state_set_gain(s, i, 0, 0, gain_);
    }
    return true;
  }
  void instance_release(GraphInstance* instance) override {
    mc_state_destroy(reinterpret_cast<MultiChannelOpState*>(instance->state_area + state_offset_));
  }
  const char* type_name() const override { return "test mix"; }
  uint32_t flags() const override { return kMixFlags; }
  uint32_t binding_kind() const override { return kBindingState; }
  uint32_t state_offset() const override { return state_offset_; }

 private:
  uint32_t inputs_[2] = {};
  float gain_ = 1.0f;
  uint32_t state_offset_ = 0;
};

// The rows of the two classes: the framing of the opcodes they stand on, their own fields.
OpcodeRow TestRow(uint32_t opcode, const char* text, std::initializer_list<RecordField> fields) {
  // Works on a copy, leaving the table's row as it was. The opcode must already have a row, since
  // the pointer is dereferenced unchecked.
  OpcodeRow r = *opcode_row(opcode);
  r.text = text;
  r.flags = kOpFlagListC | 0x00000800;
  r.field_count = 1;  // the name stays the first field
  // Three fields land in fields[1] to fields[3] and leave field_count at 4.
  for (const RecordField& field : fields) r.fields[r.field_count++] = field;
  return r;
}

const OpcodeRow& ToneRow() {
  // Built once, on the first registration, while the table still holds the opcode's usual row.
  // Being static, it outlives the pointer handed to the table, and later registrations reuse it.
  static const OpcodeRow row = TestRow(kTestToneOpcode, "test_tone",
                                       {{"freq", FieldKind::kF32, 8},
                                        {"level", FieldKind::kOpOrNone, 12},
                                        {"glide", FieldKind::kU32, 16}});
  return row;
}

const OpcodeRow& MixRow() {
  static const OpcodeRow row = TestRow(kTestMixOpcode, "test_mix",
                                       {{"a", FieldKind::kOp, 8},
                                        {"b", FieldKind::kOp, 12},
                                        {"gain", FieldKind::kF32, 16}});
  return row;
}

}  // namespace

void audio_register_test_ops() {
  // The sine's callbacks and the rows go in before the classes, so neither class is ever
  // registered without what it relies on.
  op_state_register_source(kTestSineStateKind, &kSineOps);
  opcode_table_register_row(kTestToneOpcode, &ToneRow());
  opcode_table_register_row(kTestMixOpcode, &MixRow());
  op_class_register(kTestToneOpcode, &op_construct<TestToneOp>, sizeof(TestToneOp));
  op_class_register(kTestMixOpcode, &op_construct<TestMixOp>, sizeof(TestMixOp));
}

void audio_unregister_test_ops() {
  // Null entries take the registrations out in the opposite order: classes first, then their rows,
  // and the sine's callbacks last.
  op_class_register(kTestToneOpcode, nullptr, 0);
  op_class_register(kTestMixOpcode, nullptr, 0);
  opcode_table_register_row(kTestToneOpcode, nullptr);
  opcode_table_register_row(kTestMixOpcode, nullptr);
  op_state_register_source(kTestSineStateKind, nullptr);
}

}  // namespace prismora::test
