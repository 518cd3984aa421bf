// The filter-band ops: frequency, shape, gain and limit of a peaking, shelving or resonant
// low-pass kernel from seven inputs, each parameter rewritten only when one of its own inputs
// changed.
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/kernel_ops/kernel_op_constants.h"
#include "audio/kernel_ops/kernel_op_math.h"

namespace title {

namespace {

// Cache words of the inputs: the cache is ordered 0, 3, 1, 2, 4, 5, 6.
constexpr uint32_t kWordOf[7] = {0, 2, 3, 1, 4, 5, 6};

enum class Variant { kPeaking, kShelf, kLowPass };

Variant VariantOf(int32_t type) {
  switch (type) {
    case kernels::kKernelLowShelf:
    case kernels::kKernelHighShelf: return Variant::kShelf;
    case kernels::kKernelResonantLowPass: return Variant::kLowPass;
    default: return Variant::kPeaking;
  }
}

// Where the four parameters lie in either kernel layout.
struct BandParams {
  float* frequency;  // the resonant low-pass's target: it glides its current one itself
  float* shape;
  float* gain;
  float* limit;
};

BandParams ParamsOf(uint8_t* kernel, int32_t type) {
  if (type == kernels::kKernelResonantLowPass) {
    auto* k = reinterpret_cast<kernels::ResonantLowPassKernel*>(kernel);
    return {&k->target_cutoff, &k->resonance, &k->gain, &k->spare_unset};
  }
  auto* k = reinterpret_cast<kernels::BiquadKernel*>(kernel);
  return {&k->frequency, &k->q, &k->gain, &k->clamp};
}

}  // namespace

FilterBandOp::FilterBandOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)) {}

void FilterBandOp::seed(float* cache) const {
  for (uint32_t i = 0; i < 7; ++i) cache[i] = kUnsetValue;
}

void FilterBandOp::update(GraphInstance* instance) {
  float* c = cache(instance);
  const BandParams p = ParamsOf(kernel<uint8_t>(instance), shape_.kernel_type);
  const Variant variant = VariantOf(shape_.kernel_type);
  float in[7];
  auto refresh = [&](uint32_t k) {
    return kernel_input_refresh(*this, instance, k, &c[kWordOf[k]], &in[k]);
  };

  // Frequency: base x scale x 2 ^ exponent, within the audible band.
  bool changed = refresh(0);
  changed = refresh(2) || changed;
  changed = refresh(1) || changed;
  if (changed) {
    const float base = in[0] * in[2];
    float f = base * kernel_pow_factor(in[1]);
    f = clamp_above(clamp_below(f, kFreqFloor), kFreqCeiling);
    *p.frequency = f;
  }

  if (refresh(3)) {
    float s = variant == Variant::kShelf ? clamp_below(in[3], kGainFloor)
                                         : non_negative_or(in[3], kFloorValue);
    *p.shape = clamp_above(s, kUnitCeiling);
  }

  // Gain: the gain scale times the level in decibels.
  changed = refresh(5);
  changed = refresh(4) || changed;
  if (changed) {
    const float g = in[5] * kernel_level_factor(in[4]);
    *p.gain = variant == Variant::kLowPass ? non_negative_or(g, kFloorValue)
                                           : clamp_below(g, kGainFloor);
  }

  if (refresh(6)) *p.limit = clamp_above(in[6], kUnitCeiling);
}

}  // namespace title
