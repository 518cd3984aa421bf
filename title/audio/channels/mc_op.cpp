/*
 * Carries a multi-channel op from its big-endian record to running gains. Loading locates the two
 * lists behind the header, and the build pass turns their counts into a claimed range of the state
 * area. Each instance then builds its state in that range, connects inputs and entry targets to
 * it, and hands it to the class's tick once per control frame until release. The order matters:
 * the claim needs the loaded counts, and connect and tick do nothing unless a state was built.
 */
#include "audio/channels/mc_op.h"

#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/offered_kernels.h"
#include "audio/graph/op_state.h"
#include "audio/graph/opcode_table.h"

namespace title::channels {

namespace {

// The flag every entry target must carry besides the class's format.
constexpr uint32_t kMixingTargetFlag = 0x00010000;
// Frame word bits.
constexpr uint32_t kIndexReported = 0x1;

}  // namespace

// An input takes 4 bytes and an entry 16, so a header of 24 with K = 1 and N = 2 puts the entries
// at 28 and the end at 60. The record is kept by pointer and read again on later calls, so its
// memory must stay valid while the op is in use.
const uint8_t* MultiChannelOp::load(const uint8_t* data) {
  load_base(data);
  record_ = data;
  const uint32_t h = shape_.header_size;
  const uint32_t k = load_be32(data + h - 8);
  const uint32_t n = load_be32(data + h - 4);
  input_list_offset_ = h;
  entry_list_offset_ = h + 4 * k;
  return data + h + 4 * uint64_t{k} + 16 * uint64_t{n};
}

uint32_t MultiChannelOp::input_count() const {
  return load_be32(record_ + shape_.header_size - 8);
}

uint32_t MultiChannelOp::entry_count() const {
  return load_be32(record_ + shape_.header_size - 4);
}

uint32_t MultiChannelOp::flags() const { return opcode_row(opcode_)->flags; }

// An op whose reservation was refused still has an offset but no state behind it, so it presents
// itself as unbound.
uint32_t MultiChannelOp::binding_kind() const {
  return reserved_ ? kStateKindMultiChannel : kBindingUnbound;
}

void MultiChannelOp::report_input_count() const {
  audio_error_printf("%s %s: %u inputs, at most %u", shape_.type_name, name_, input_count(),
                     kMaxChannelInputs);
}

uint32_t MultiChannelOp::end_of_build(uint32_t running) {
  mc_state_offset_ = running;
  if (input_count() > kMaxChannelInputs) {
    report_input_count();
    reserved_ = false;
    return running;
  }
  reserved_ = true;
  kernel_slots_ = 0;
  for (uint32_t i = 0; i < input_count(); ++i) {
    kernel_slots_ += graph_kernel_slots_of(graph_, load_be32(record_ + input_list_offset_ + 4 * i));
  }
  return mc_state_claim(running, entry_count(), shape_.rows, shape_.columns, kernel_slots_);
}

MultiChannelOpState* MultiChannelOp::state(const GraphInstance* instance) const {
  if (!reserved_ || !instance->state_area) return nullptr;
  auto* s = reinterpret_cast<MultiChannelOpState*>(instance->state_area + mc_state_offset_);
  return s->base.kind == kStateKindMultiChannel ? s : nullptr;
}

float* MultiChannelOp::own_block(const GraphInstance* instance) const {
  return reinterpret_cast<float*>(inline_record(instance));
}

// The word sits right behind the own block: with 26 own words it is at byte 104, the last 4 of the
// 108 that `inline_size` asks for.
uint32_t* MultiChannelOp::frame_word(const GraphInstance* instance) const {
  return reinterpret_cast<uint32_t*>(inline_record(instance) + 4 * shape_.own_words);
}

// Succeeds even when no state is built; the instance then runs with this op idle, since `state`
// gives null. The own block is set up in either case.
bool MultiChannelOp::instance_init(GraphInstance* instance) {
  *frame_word(instance) = 0;
  if (input_count() > kMaxChannelInputs) {
    report_input_count();
  } else if (reserved_ && instance->state_area) {
    op_state_init(instance->state_area + mc_state_offset_, load_be32(record_),
                  static_cast<uint16_t>(entry_count()), shape_.rows, shape_.columns,
                  static_cast<uint16_t>(kernel_slots_));
  }
  init_own_block(own_block(instance));
  return true;
}

// One bit serves the whole instance, so after the first bad index a different bad index goes
// unreported too.
void MultiChannelOp::report_index_once(GraphInstance* instance, uint32_t index) const {
  uint32_t* word = frame_word(instance);
  if (*word & kIndexReported) return;
  *word |= kIndexReported;
  audio_error_printf("%s %s: op index %u past the op count %u", shape_.type_name, name_, index,
                     graph_->op_count());
}

AudioOp* MultiChannelOp::op_at(GraphInstance* instance, uint32_t index) const {
  AudioOp* op = graph_->op(index);
  if (!op) report_index_once(instance, index);
  return op;
}

// A triple is a source op index, a selector passed to that op's `value`, and a constant, 4 bytes
// each. The constant counts only when the index is `kNoIndex`; a bad index does not fall back to
// it.
float MultiChannelOp::param(GraphInstance* instance, uint32_t offset) const {
  const uint8_t* triple = record_ + offset;
  const uint32_t source = load_be32(triple);
  if (source == kNoIndex) return load_be_float(triple + 8);
  const AudioOp* op = op_at(instance, source);
  return op ? op->value(instance, load_be32(triple + 4)) : 0.0f;
}

uint32_t MultiChannelOp::entry_target(uint32_t i) const {
  return load_be32(record_ + entry_list_offset_ + 16 * i);
}

// The gain triple follows the 4-byte target index: with the list at 100, entry 2 has its target at
// 132 and its gain at 136.
float MultiChannelOp::entry_gain(GraphInstance* instance, uint32_t i) const {
  return param(instance, entry_list_offset_ + 16 * i + 4);
}

void MultiChannelOp::connect_into(GraphInstance* instance, ChannelBinder* binder) const {
  const uint32_t k = input_count();
  uint32_t slot = 0;  // each input's kernels take consecutive slots
  for (uint32_t i = 0; i < k && i < kMaxChannelInputs; ++i) {
    const uint32_t x = load_be32(record_ + input_list_offset_ + 4 * i);
    const AudioOp* source = x == kNoIndex ? nullptr : op_at(instance, x);
    if (!source) {
      // A missing source still uses up one slot: if three inputs offer 2 kernels, no source and 1
      // kernel, the last one binds to slot 3.
      ++slot;
      continue;
    }
    for (uint32_t n = 0; n < source->kernel_slot_count(); ++n, ++slot) {
      const OfferedKernel kernel = source->offered_kernel(instance, n);
      binder->bind_input(slot, kernel.kind, kernel.ref);
    }
  }
  const uint32_t x_flag = shape_.target_flag;
  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const uint32_t t = entry_target(i);
    if (t == kNoIndex) continue;
    const AudioOp* target = op_at(instance, t);
    if (!target) continue;
    // A flag of 0 skips both tests, the mixing flag included. A failing target leaves only its own
    // entry unbound; the index i still advances, so later bindings stay in step with the gains
    // that tick writes per entry.
    if (x_flag != 0) {
      // The test stops at the first missing bit: one report per entry.
      if (!(target->flags() & x_flag) || !(target->flags() & kMixingTargetFlag)) {
        audio_error_printf("%s %s: entry %u: target %s cannot feed this op", shape_.type_name,
                           name_, i, target->name() ? target->name() : "");
        continue;
      }
    }
    const uint32_t ref = target->state_offset();
    const uint32_t kind = target->binding_kind();
    binder->bind_output(i, kind, ref);
  }
}

namespace {

class StateBinder final : public ChannelBinder {
 public:
  explicit StateBinder(MultiChannelOpState* state) : state_(state) {}
  void bind_input(uint32_t slot, uint32_t kind, uint32_t ref) override {
    op_state_set_kernel_slot(&state_->base, slot, static_cast<int32_t>(kind), ref);
  }
  // What the op lists as an output entry is an input of the mixing state, under the same index.
  void bind_output(uint32_t entry, uint32_t kind, uint32_t ref) override {
    mc_state_set_input(state_, entry, kind, ref);
  }

 private:
  MultiChannelOpState* state_;
};

}  // namespace

void MultiChannelOp::connect(GraphInstance* instance) {
  MultiChannelOpState* s = state(instance);
  if (!s) return;
  StateBinder binder(s);
  connect_into(instance, &binder);
}

void MultiChannelOp::control_frame(GraphInstance* instance) {
  if (MultiChannelOpState* s = state(instance)) tick(instance, s, own_block(instance));
}

void MultiChannelOp::instance_release(GraphInstance* instance) {
  if (MultiChannelOpState* s = state(instance)) mc_state_destroy(s);
}

}  // namespace title::channels
