/*
 * Carries a kernel-backed op from record to running kernel. Loading steps over the record, the
 * build reserves state-area space, and instance init constructs the kernel there and seeds the
 * cache. Each control frame then calls the class's update, which pulls inputs through the record's
 * triples. The offset fixed at build time is what later locates the kernel in every instance.
 */
#include "audio/kernel_ops/kernel_op.h"

#include "audio/base/audio_diag.h"
#include "audio/graph/opcode_table.h"
#include "audio/kernel_ops/kernel_op_math.h"

namespace title {

const uint8_t* KernelOp::load(const uint8_t* data) {
  load_base(data);
  return data + shape_.record_bytes;
}

uint32_t KernelOp::end_of_build(uint32_t running) {
  // Kernels are built 16-byte aligned; every class reserves a multiple of 16, so the offsets
  // only move when another family left the running size between two multiples.
  kernel_offset_ = (running + 15u) & ~15u;
  // With running at 100 and 32 bytes reserved, the kernel lies at 112 and the next op starts from
  // 144.
  return kernel_offset_ + shape_.extension_bytes;
}

bool KernelOp::instance_init(GraphInstance* instance) {
  if (instance->state_area) construct_kernels(instance);
  // The cache lies in the inline record, so it is seeded even without a state area.
  seed(cache(instance));
  return true;
}

void KernelOp::instance_release(GraphInstance* instance) {
  if (instance->state_area) destroy_kernels(instance);
}

void KernelOp::control_frame(GraphInstance* instance) {
  // An instance without its state area has no kernels to feed.
  if (!instance->state_area) return;
  update(instance);
}

uint32_t KernelOp::flags() const {
  const OpcodeRow* row = opcode_row(opcode_);
  return row ? row->flags : kKernelOpFlags;
}

float KernelOp::input(GraphInstance* instance, uint32_t k) const {
  // With input_base 4, input 2 starts at byte 28: index at 28, port at 32, constant at 36.
  const uint8_t* triple = record() + shape_.input_base + 12 * k;
  const uint32_t index = load_be32(triple);
  const float constant = load_be_float(triple + 8);
  if (index == kNoIndex) return constant;
  const AudioOp* source = graph_->op(index);
  if (!source) {
    AUDIO_ASSERT(false, nullptr);
    return constant;
  }
  return source->value(instance, load_be32(triple + 4));
}

void KernelOp::construct_kernels(GraphInstance* instance) {
  kernels::dsp_kernel_create(shape_.kernel_type, instance->state_area + kernel_offset_,
                             owner_word(), shape_.channels);
}

void KernelOp::destroy_kernels(GraphInstance* instance) {
  kernels::dsp_kernel_destruct(kernel<kernels::DspKernel>(instance));
}

uint32_t KernelOp::owner_word() const { return load_be32(record()); }

bool kernel_input_refresh(const KernelOp& op, GraphInstance* instance, uint32_t k,
                          float* cache_word, float* value) {
  *value = op.input(instance, k);
  // A NaN never compares equal, so it is reported as changed on every call.
  if (!kernel_input_changed(*value, *cache_word)) return false;
  *cache_word = *value;
  return true;
}

}  // namespace title
