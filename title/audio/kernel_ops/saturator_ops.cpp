// The saturators: one soft clipper over drive level, knee, output argument and output factor.
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/kernel_ops/kernel_op_constants.h"
#include "audio/kernel_ops/saturator_feed.h"

namespace title {

namespace {

constexpr SaturatorInputs kInputs{0, 1, 2, 3};

}  // namespace

SaturatorOp::SaturatorOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)) {}

void SaturatorOp::seed(float* cache) const {
  for (uint32_t i = 0; i < 4; ++i) cache[i] = kUnsetValue;
}

void SaturatorOp::update(GraphInstance* instance) {
  saturator_feed(*this, instance, kernel<kernels::SoftClipperKernel>(instance), kInputs, kInputs);
}

}  // namespace title
