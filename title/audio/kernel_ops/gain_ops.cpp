// `GainOp` and `DirectControlOp`: inputs passed to their kernel unchanged.
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/kernel_ops/kernel_op_constants.h"

namespace title {

namespace {

constexpr uint32_t kDirectParams = 6;

// The modulated delay's construction defaults, parameter by parameter: the cache starts at
// them so that inputs equal to a default never write.
constexpr float kDirectDefaults[kDirectParams] = {
    1.0f, kernels::kLowerBound, 0.0f, kernels::C_rate, 0.5f,
    0.0f};

float* DirectParam(kernels::ModulatedDelayKernel* k, uint32_t i) {
  float* params[kDirectParams] = {&k->dry_gain, &k->wet_gain, &k->lfo_phase,
                                  &k->lfo_rate, &k->depth,    &k->feedback};
  return params[i];
}

}  // namespace

GainOp::GainOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)) {}

void GainOp::seed(float* cache) const { cache[0] = kUnsetValue; }

void GainOp::update(GraphInstance* instance) {
  float v;
  if (kernel_input_refresh(*this, instance, 0, &cache(instance)[0], &v)) {
    kernel<kernels::GainRampKernel>(instance)->target_gain = v;
  }
}

DirectControlOp::DirectControlOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)) {}

void DirectControlOp::seed(float* cache) const {
  for (uint32_t i = 0; i < kDirectParams; ++i) cache[i] = kDirectDefaults[i];
}

void DirectControlOp::update(GraphInstance* instance) {
  float* c = cache(instance);
  auto* k = kernel<kernels::ModulatedDelayKernel>(instance);
  for (uint32_t i = 0; i < kDirectParams; ++i) {
    float v;
    if (kernel_input_refresh(*this, instance, i, &c[i], &v)) *DirectParam(k, i) = v;
  }
}

}  // namespace title
