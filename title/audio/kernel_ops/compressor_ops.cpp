// The compressor ops: attack, release, threshold, slope and output gain of a compressor kernel
// of 1, 2, 5 or 6 channels; `CompressorOp1` also offers the kernel's gain.
#include "audio/base/audio_diag.h"
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/kernel_ops/kernel_op_constants.h"
#include "audio/kernel_ops/kernel_op_math.h"

namespace title {

namespace {

constexpr uint32_t kCompressorInputs = 5;
constexpr uint32_t kGainOutputWord = 5;  // CompressorOp1 only

}  // namespace

CompressorOp::CompressorOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)) {}

void CompressorOp::seed(float* cache) const {
  for (uint32_t i = 0; i < kCompressorInputs; ++i) cache[i] = kUnsetValue;
  // The gain output reads the kernel's constructed gain until the first update.
  if (opcode_ == kOpcodeCompressor1) cache[kGainOutputWord] = kUnitCeiling;
}

void CompressorOp::update(GraphInstance* instance) {
  float* c = cache(instance);
  auto* k = kernel<kernels::CompressorKernel>(instance);

  // The attack is raised to kFloorValue before its change test (a NaN stays NaN).
  float attack = input(instance, 0);
  if (attack < kFloorValue) attack = kFloorValue;
  if (kernel_input_changed(attack, c[0])) {
    c[0] = attack;
    k->attack_time = clamp_below(attack, kMinAttackTime);
  }
  float v;
  if (kernel_input_refresh(*this, instance, 1, &c[1], &v)) {
    k->release_time = clamp_below(v, kMinReleaseTime);
  }
  if (kernel_input_refresh(*this, instance, 2, &c[2], &v)) {
    k->threshold = clamp_above(non_negative_or(v, kFloorValue), kUnitCeiling);
  }
  if (kernel_input_refresh(*this, instance, 3, &c[3], &v)) {
    k->slope = clamp_above(non_negative_or(v, kFloorValue), kUnitCeiling);
  }
  if (kernel_input_refresh(*this, instance, 4, &c[4], &v)) {
    k->makeup_gain = non_negative_or(v, kFloorValue);
  }
  if (opcode_ == kOpcodeCompressor1) c[kGainOutputWord] = k->gain;
}

float CompressorOp::value(GraphInstance* instance, uint32_t port) const {
  if (opcode_ != kOpcodeCompressor1) return KernelOp::value(instance, port);
  if (port != 0) {
    AUDIO_ASSERT(false, nullptr);
    return kFloorValue;
  }
  return cache(instance)[kGainOutputWord];
}

}  // namespace title
