// The shelf saturators: a low shelf, a soft clipper and a second low shelf in one op. The two
// shelves share frequency and slope and take a gain each; the clipper is fed as a saturator's.
// A consumer's kernel list takes all three, in that order.
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/kernel_ops/kernel_op_constants.h"
#include "audio/kernel_ops/kernel_op_math.h"
#include "audio/kernel_ops/saturator_feed.h"

namespace title {

namespace {

constexpr uint32_t kShelfInputs = 10;
// Inputs 6, 7, 8 (argument) and 9 (factor) feed the clipper, in cache words 6 to 9.
constexpr SaturatorInputs kShaperInputs{6, 7, 8, 9};

// A shelf's gain: the floored gain input times the level factor (left out at kFloorValue).
float ShelfGain(float gain, float level) {
  const float x = level == kFloorValue ? gain : gain * kernel_level_factor(level);
  return clamp_below(x, kGainFloor);
}

}  // namespace

ShelfSaturatorOp::ShelfSaturatorOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)) {}

OfferedKernel ShelfSaturatorOp::offered_kernel(const GraphInstance* instance, uint32_t k) const {
  switch (k) {
    case 0: return {kernels::kKernelLowShelf, kernel_offset_};
    case 1: return {kernels::kKernelSoftClipper, shaper_offset()};
    case 2: return {kernels::kKernelLowShelf, second_shelf_offset()};
    default: return KernelOp::offered_kernel(instance, k);
  }
}

void ShelfSaturatorOp::construct_kernels(GraphInstance* instance) {
  const uint32_t name = owner_word();
  kernels::dsp_kernel_init_9(instance->state_area + kernel_offset_, name, shape_.channels);
  kernels::dsp_kernel_init_12(instance->state_area + shaper_offset(), name, shape_.channels);
  kernels::dsp_kernel_init_9(instance->state_area + second_shelf_offset(), name,
                             shape_.channels);
}

void ShelfSaturatorOp::destroy_kernels(GraphInstance* instance) {
  for (uint32_t offset : {kernel_offset_, shaper_offset(), second_shelf_offset()}) {
    kernels::dsp_kernel_destruct(kernel_at<kernels::DspKernel>(instance, offset));
  }
}

void ShelfSaturatorOp::seed(float* cache) const {
  for (uint32_t i = 0; i < kShelfInputs; ++i) cache[i] = kUnsetValue;
}

void ShelfSaturatorOp::update(GraphInstance* instance) {
  float* c = cache(instance);
  auto* first = kernel<kernels::BiquadKernel>(instance);
  auto* second = kernel_at<kernels::BiquadKernel>(instance, second_shelf_offset());

  // A shelf's gain input and level (cache words: floored gain, then level).
  auto shelf_gain = [&](uint32_t gain_input, uint32_t level_input, uint32_t word,
                        kernels::BiquadKernel* k) {
    float g = input(instance, gain_input);
    // Every gain below kFloorValue counts as kFloorValue: moving between two such is no change.
    if (kFloorValue > g) g = kFloorValue;
    bool changed = kernel_input_changed(g, c[word]);
    if (changed) c[word] = g;
    float level;
    changed = kernel_input_refresh(*this, instance, level_input, &c[word + 1], &level) || changed;
    if (changed) k->gain = ShelfGain(c[word], level);
  };

  shelf_gain(1, 0, 0, first);
  float v;
  if (kernel_input_refresh(*this, instance, 2, &c[2], &v)) {
    const float f = clamp_above(clamp_below(v, kFreqFloor), kFreqCeiling);
    first->frequency = f;
    second->frequency = f;
  }
  if (kernel_input_refresh(*this, instance, 3, &c[3], &v)) {
    const float s = clamp_above(clamp_below(v, kGainFloor), kUnitCeiling);
    first->q = s;
    second->q = s;
  }
  shelf_gain(5, 4, 4, second);
  saturator_feed(*this, instance, kernel_at<kernels::SoftClipperKernel>(instance, shaper_offset()),
                 kShaperInputs, kShaperInputs);
}

}  // namespace title
