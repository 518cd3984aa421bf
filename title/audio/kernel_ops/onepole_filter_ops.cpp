// The one-pole filter ops: a low-pass (gliding) or high-pass kernel's cutoff and output gain
// from cutoff, cutoff exponent, cutoff scale, level and gain.
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/kernel_ops/kernel_op_constants.h"
#include "audio/kernel_ops/kernel_op_math.h"

namespace title {

namespace {

// Record inputs.
constexpr uint32_t kCutoff = 0;
constexpr uint32_t kExponent = 1;
constexpr uint32_t kScale = 2;
constexpr uint32_t kLevel = 3;
constexpr uint32_t kGain = 4;

// The two fields either kernel type offers.
struct PoleParams {
  float* cutoff;  // the low-pass glides toward it; the high-pass takes it at once
  float* out_gain;
};

PoleParams ParamsOf(uint8_t* kernel, int32_t type) {
  if (type == kernels::kKernelHighPass1) {
    auto* k = reinterpret_cast<kernels::HighPass1Kernel*>(kernel);
    return {&k->cutoff, &k->out_gain};
  }
  auto* k = reinterpret_cast<kernels::LowPass1Kernel*>(kernel);
  return {&k->target_cutoff, &k->out_gain};
}

float BoundCutoff(float f) { return clamp_above(clamp_below(f, kFreqFloor), kFreqCeiling); }

}  // namespace

OnePoleFilterOp::OnePoleFilterOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)), form_b_(shape_.channels >= 2) {}

void OnePoleFilterOp::seed(float* cache) const {
  if (form_b_) {
    // Words: exponent, scale, level, gain.
    cache[0] = kFloorValue;
    cache[1] = kUnitCeiling;
    cache[2] = kFloorValue;
    cache[3] = kUnitCeiling;
    return;
  }
  // Words in record order; the high-pass's cutoff starts at the unit, the low-pass's at 0.
  cache[kCutoff] = shape_.kernel_type == kernels::kKernelHighPass1 ? kUnitCeiling : kFloorValue;
  cache[kExponent] = kFloorValue;
  cache[kScale] = kUnitCeiling;
  cache[kLevel] = kFloorValue;
  cache[kGain] = kUnitCeiling;
}

void OnePoleFilterOp::update(GraphInstance* instance) {
  if (form_b_) {
    update_form_b(instance);
  } else {
    update_form_a(instance);
  }
}

void OnePoleFilterOp::update_form_a(GraphInstance* instance) {
  float* c = cache(instance);
  const PoleParams p = ParamsOf(kernel<uint8_t>(instance), shape_.kernel_type);
  float cutoff, scale, exponent, gain, level;
  bool dirty = kernel_input_refresh(*this, instance, kCutoff, &c[kCutoff], &cutoff);
  dirty = kernel_input_refresh(*this, instance, kScale, &c[kScale], &scale) || dirty;
  dirty = kernel_input_refresh(*this, instance, kExponent, &c[kExponent], &exponent) || dirty;
  if (dirty) *p.cutoff = BoundCutoff((cutoff * scale) * kernel_pow_factor(exponent));

  bool gain_dirty = kernel_input_refresh(*this, instance, kGain, &c[kGain], &gain);
  gain_dirty = kernel_input_refresh(*this, instance, kLevel, &c[kLevel], &level) || gain_dirty;
  if (gain_dirty) *p.out_gain = non_negative_or(gain * kernel_level_factor(level), kFloorValue);
}

void OnePoleFilterOp::update_form_b(GraphInstance* instance) {
  // Words: 0 exponent, 1 scale, 2 level, 3 gain.
  float* c = cache(instance);
  const PoleParams p = ParamsOf(kernel<uint8_t>(instance), shape_.kernel_type);
  const float cutoff = input(instance, kCutoff);
  bool dirty = false;

  // A scale or exponent at kFloorValue is no factor, and leaves its cache word as it was.
  const float scale = input(instance, kScale);
  const bool has_scale = scale != kFloorValue;
  if (has_scale && kernel_input_changed(scale, c[1])) {
    c[1] = scale;
    dirty = true;
  }
  const float exponent = input(instance, kExponent);
  const bool has_exponent = exponent != kFloorValue;
  if (has_exponent && kernel_input_changed(exponent, c[0])) {
    c[0] = exponent;
    dirty = true;
  }
  if (dirty) {
    float f = cutoff;
    if (has_scale) f = f * scale;
    if (has_exponent) f = f * kernel_pow_factor(exponent);
    *p.cutoff = BoundCutoff(f);
  }

  float gain, level;
  bool gain_dirty = kernel_input_refresh(*this, instance, kGain, &c[3], &gain);
  gain_dirty = kernel_input_refresh(*this, instance, kLevel, &c[2], &level) || gain_dirty;
  if (gain_dirty) *p.out_gain = non_negative_or(gain * kernel_level_factor(level), kFloorValue);
}

}  // namespace title
