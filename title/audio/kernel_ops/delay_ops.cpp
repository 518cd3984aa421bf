// `SampleLengthOp` and the delay lines: a time input turned into a whole count for a kernel
// that holds sample memory.
#include <algorithm>

#include "audio/graph/opcode_table.h"
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/kernel_ops/kernel_op_constants.h"
#include "audio/kernel_ops/kernel_op_math.h"

namespace title {

namespace {

constexpr uint32_t kDelayInputs = 4;
constexpr uint32_t kMaxDelayOffset = 4;  // the float in front of the inputs

}  // namespace

SampleLengthOp::SampleLengthOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)) {}

void SampleLengthOp::construct_kernels(GraphInstance* instance) {
  kernels::dsp_kernel_init_11(instance->state_area + kernel_offset_, owner_word(),
                              shape_.channels, kSampleMemoryBlocks);
}

void SampleLengthOp::seed(float* cache) const { cache[0] = kFloorValue; }

void SampleLengthOp::update(GraphInstance* instance) {
  float v;
  if (!kernel_input_refresh(*this, instance, 0, &cache(instance)[0], &v)) return;
  auto* k = kernel<kernels::ResamplingDelayKernel>(instance);
  const uint32_t n = kernel_count_from(sample_rate_factor * v);
  const uint32_t limit = k->ring_blocks * kernels::kBlockSamples;
  k->target_lag = static_cast<int32_t>(std::min(n, limit));
}

DelayLineOp::DelayLineOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)),
      rate_a_(opcode == kOpcodeDelayLine2 ? delay_rate_a_2 : delay_rate_a_1),
      rate_b_(opcode == kOpcodeDelayLine2 ? delay_rate_b_2 : delay_rate_b_1) {}

uint32_t DelayLineOp::capacity_blocks() const {
  const float m = non_negative_or(load_be_float(record() + kMaxDelayOffset), kFloorValue);
  const float scaled = rate_a_ * m;
  const uint32_t n = kernel_count_from(scaled * rate_b_);
  // At least one block, so the longest delay (capacity - 1) never wraps below 0; at most the
  // bound, so no record asks for more kernel memory than a sound can use.
  return std::clamp(n, kDelayMinBlocks, kDelayMaxBlocks);
}

void DelayLineOp::construct_kernels(GraphInstance* instance) {
  kernels::dsp_kernel_init_18(instance->state_area + kernel_offset_, owner_word(),
                              shape_.channels, capacity_blocks());
}

void DelayLineOp::seed(float* cache) const {
  // Every word starts unset: a level of 0 must reach the kernel, whose default is 1.
  cache[0] = kFloorValue;
  for (uint32_t i = 1; i < kDelayInputs; ++i) cache[i] = kUnsetValue;
}

void DelayLineOp::update(GraphInstance* instance) {
  float* c = cache(instance);
  auto* k = kernel<kernels::BlockDelayKernel>(instance);
  float v;
  if (kernel_input_refresh(*this, instance, 0, &c[0], &v)) {
    const float rate = rate_a_ * rate_b_;
    const uint32_t n = kernel_count_from(v * rate);
    k->delay_blocks = std::min(n, k->ring_blocks - 1);
  }
  if (kernel_input_refresh(*this, instance, 1, &c[1], &v)) {
    k->send_gain = clamp_above(clamp_below(v, kFeedbackFloor), kUnitCeiling);
  }
  if (kernel_input_refresh(*this, instance, 2, &c[2], &v)) {
    k->wet_gain = non_negative_or(v, kFloorValue);
  }
  if (kernel_input_refresh(*this, instance, 3, &c[3], &v)) {
    k->dry_gain = non_negative_or(v, kFloorValue);
  }
}

}  // namespace title
