// Opcode -> kernel-backed class, with each member's shape.
#include <iterator>

#include "audio/kernel_ops/kernel_op_classes.h"

namespace title {

namespace {

using kernels::KernelType;

struct Member {
  uint32_t opcode;
  KernelOpShape shape;
  OpClassInfo (*info)();
};

template <typename Op>
OpClassInfo Info() {
  return {&op_construct<Op>, static_cast<uint32_t>(sizeof(Op))};
}

constexpr uint32_t kCompressorCache = 20;
constexpr uint32_t kCompressor1Cache = 24;  // the cache, then the gain output
constexpr uint32_t kGatedCurveCache = 36;   // the cache, then the gate byte at 32

// Cache bytes: one float per cached input (form B of the one-pole leaves the cutoff out).
const Member kMembers[] = {
    {kOpcodeGain, {"GainOp", 16, 4, 32, 4, kernels::kKernelGainRamp, 1}, &Info<GainOp>},
    {kOpcodeDirectControl,
     {"DirectControlOp", 76, 4, 1584, 24, kernels::kKernelModulatedDelay, 1},
     &Info<DirectControlOp>},
    {kOpcodeSampleLength,
     {"SampleLengthOp", 16, 4, 48, 4, kernels::kKernelResamplingDelay, 1},
     &Info<SampleLengthOp>},
    {kOpcodeDelayLine1, {"DelayLineOp1", 56, 8, 48, 16, kernels::kKernelBlockDelay, 1},
     &Info<DelayLineOp>},
    {kOpcodeDelayLine2, {"DelayLineOp2", 56, 8, 48, 16, kernels::kKernelBlockDelay, 2},
     &Info<DelayLineOp>},
    {kOpcodeGatedCurve,
     {"GatedCurveOp", 64, 4, 144, kGatedCurveCache, kernels::kKernelPitchTracker, 1},
     &Info<GatedCurveOp>},
    {kOpcodePeakingBand1,
     {"PeakingBandOp1", 88, 4, 160, 28, kernels::kKernelPeaking, 1}, &Info<FilterBandOp>},
    {kOpcodePeakingBand2,
     {"PeakingBandOp2", 88, 4, 160, 28, kernels::kKernelPeaking, 2}, &Info<FilterBandOp>},
    {kOpcodePeakingBand5,
     {"PeakingBandOp5", 88, 4, 160, 28, kernels::kKernelPeaking, 5}, &Info<FilterBandOp>},
    {kOpcodeLowShelf1, {"LowShelfOp1", 88, 4, 160, 28, kernels::kKernelLowShelf, 1},
     &Info<FilterBandOp>},
    {kOpcodeLowShelf5, {"LowShelfOp5", 88, 4, 160, 28, kernels::kKernelLowShelf, 5},
     &Info<FilterBandOp>},
    {kOpcodeHighShelf1,
     {"HighShelfOp1", 88, 4, 160, 28, kernels::kKernelHighShelf, 1}, &Info<FilterBandOp>},
    {kOpcodeHighShelf5,
     {"HighShelfOp5", 88, 4, 160, 28, kernels::kKernelHighShelf, 5}, &Info<FilterBandOp>},
    {kOpcodeLowPass1,
     {"LowPassOp1", 88, 4, 368, 28, kernels::kKernelResonantLowPass, 1}, &Info<FilterBandOp>},
    {kOpcodeLowPass2,
     {"LowPassOp2", 88, 4, 368, 28, kernels::kKernelResonantLowPass, 2}, &Info<FilterBandOp>},
    {kOpcodeLowPass5,
     {"LowPassOp5", 88, 4, 368, 28, kernels::kKernelResonantLowPass, 5}, &Info<FilterBandOp>},
    {kOpcodeSaturator1,
     {"SaturatorOp1", 52, 4, 48, 16, kernels::kKernelSoftClipper, 1}, &Info<SaturatorOp>},
    {kOpcodeSaturator2,
     {"SaturatorOp2", 52, 4, 48, 16, kernels::kKernelSoftClipper, 2}, &Info<SaturatorOp>},
    {kOpcodeSaturator5,
     {"SaturatorOp5", 52, 4, 48, 16, kernels::kKernelSoftClipper, 5}, &Info<SaturatorOp>},
    {kOpcodeShelfSaturator1,
     {"ShelfSaturatorOp1", 124, 4, 368, 40, kernels::kKernelLowShelf, 1},
     &Info<ShelfSaturatorOp>},
    {kOpcodeShelfSaturator2,
     {"ShelfSaturatorOp2", 124, 4, 368, 40, kernels::kKernelLowShelf, 2},
     &Info<ShelfSaturatorOp>},
    {kOpcodeOnePoleLowPass1,
     {"OnePoleLowPassOp1", 64, 4, 96, 20, kernels::kKernelLowPass1, 1}, &Info<OnePoleFilterOp>},
    {kOpcodeOnePoleHighPass1,
     {"OnePoleHighPassOp1", 64, 4, 272, 20, kernels::kKernelHighPass1, 1},
     &Info<OnePoleFilterOp>},
    {kOpcodeOnePoleHighPass2,
     {"OnePoleHighPassOp2", 64, 4, 272, 16, kernels::kKernelHighPass1, 2},
     &Info<OnePoleFilterOp>},
    {kOpcodeOnePoleLowPass2,
     {"OnePoleLowPassOp2", 64, 4, 96, 16, kernels::kKernelLowPass1, 2}, &Info<OnePoleFilterOp>},
    {kOpcodeOnePoleLowPass5,
     {"OnePoleLowPassOp5", 64, 4, 96, 16, kernels::kKernelLowPass1, 5}, &Info<OnePoleFilterOp>},
    {kOpcodeCompressor1,
     {"CompressorOp1", 64, 4, 96, kCompressor1Cache, kernels::kKernelCompressor, 1},
     &Info<CompressorOp>},
    {kOpcodeCompressor2,
     {"CompressorOp2", 64, 4, 96, kCompressorCache, kernels::kKernelCompressor, 2},
     &Info<CompressorOp>},
    {kOpcodeCompressor5,
     {"CompressorOp5", 64, 4, 96, kCompressorCache, kernels::kKernelCompressor, 5},
     &Info<CompressorOp>},
    {kOpcodeCompressor6,
     {"CompressorOp6", 64, 4, 96, kCompressorCache, kernels::kKernelCompressor, 6},
     &Info<CompressorOp>},
};

const Member* Find(uint32_t opcode) {
  for (const Member& m : kMembers) {
    if (m.opcode == opcode) return &m;
  }
  return nullptr;
}

}  // namespace

const KernelOpShape* kernel_op_shape(uint32_t opcode) {
  const Member* m = Find(opcode);
  return m ? &m->shape : nullptr;
}

void register_kernel_op_classes(OpClassInfo* classes) {
  for (const Member& m : kMembers) classes[m.opcode] = m.info();
  classes[kOpcodeRecordOnly] = Info<RecordOnlyOp>();
}

}  // namespace title
