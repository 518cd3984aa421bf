#include "audio/kernel_ops/saturator_feed.h"

#include <cmath>

#include "audio/kernel_ops/kernel_op_constants.h"
#include "audio/kernel_ops/kernel_op_math.h"

namespace title {

float saturator_drive(float level) {
  const float e = kernel_level_factor(level);
  if (std::isnan(e)) return kFloorValue;
  // exp overflows to infinity for large levels: the kernel would shape every sample to NaN.
  return clamp_above(e, kDriveCeiling);
}

float saturator_knee(float knee) {
  return clamp_above(non_negative_or(knee, kFloorValue), kUnitCeiling);
}

float saturator_output_gain(float factor, float argument) {
  // An argument of kFloorValue selects the plain factor; so does any argument without a
  // logarithm (negative or NaN), which would otherwise give an infinite or NaN gain.
  float g = factor;
  if (argument != kFloorValue && argument > 0.0f) {
    const float l = static_cast<float>(std::log10(static_cast<double>(argument)));
    g = (factor * l) * kFreqFloor;
  }
  return std::isfinite(g) ? g : kFloorValue;
}

void saturator_feed(const KernelOp& op, GraphInstance* instance,
                    kernels::SoftClipperKernel* kernel, const SaturatorInputs& inputs,
                    const SaturatorInputs& words) {
  float* c = op.cache(instance);
  float a, b, f, d;
  if (kernel_input_refresh(op, instance, inputs.drive, &c[words.drive], &a)) {
    kernel->drive_target = saturator_drive(a);
  }
  if (kernel_input_refresh(op, instance, inputs.knee, &c[words.knee], &b)) {
    kernel->knee_target = saturator_knee(b);
  }
  bool changed = kernel_input_refresh(op, instance, inputs.out_factor, &c[words.out_factor], &f);
  changed = kernel_input_refresh(op, instance, inputs.out_argument, &c[words.out_argument], &d) ||
            changed;
  if (changed) kernel->output_gain_target = saturator_output_gain(f, d);
}

}  // namespace title
