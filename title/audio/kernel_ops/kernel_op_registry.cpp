// Opcode -> kernel-backed class, with each member's shape.
#include <iterator>

#include "audio/kernel_ops/kernel_op_classes.h"

namespace title {

namespace {

using kernels::KernelType;

// One row ties an opcode to its shape and to the C++ class that implements it. Several rows may
// name the same class: the peaking, shelf and resonant low-pass rows all use FilterBandOp and
// differ only in shape.
struct Member {
  uint32_t opcode;
  // Positional: name, record bytes, input base, reserved bytes, cache bytes, kernel type,
  // channels. Record bytes are the input base plus 12 per input, so a filter band with seven
  // inputs takes 4 + 7 * 12 = 88. Loading steps by this number, so a wrong one would misplace
  // everything parsed after the record.
  KernelOpShape shape;
  // Called once per row during registration to produce the class's registry entry.
  OpClassInfo (*info)();
};

// Five cached inputs of 4 bytes each.
constexpr uint32_t kCompressorCache = 20;
constexpr uint32_t kCompressor1Cache = 24;  // the cache, then the gain output
// Five floats need only 20 bytes; the gate byte at 32 stretches the record to 33, and 36 is the
// next multiple of 4.
constexpr uint32_t kGatedCurveCache = 36;   // the cache, then the gate byte at 32

// Cache bytes: one float per cached input (form B of the one-pole leaves the cutoff out).
const Member kMembers[] = {
    {kOpcodeGain, {"GainOp", 16, 4, 32, 4, kernels::kKernelGainRamp, 1}, &op_class_info<GainOp>},
    {kOpcodeDirectControl,
     {"DirectControlOp", 76, 4, 1584, 24, kernels::kKernelModulatedDelay, 1},
     &op_class_info<DirectControlOp>},
    {kOpcodeSampleLength,
     {"SampleLengthOp", 16, 4, 48, 4, kernels::kKernelResamplingDelay, 1},
     &op_class_info<SampleLengthOp>},
    {kOpcodeDelayLine1, {"DelayLineOp1", 56, 8, 48, 16, kernels::kKernelBlockDelay, 1},
     &op_class_info<DelayLineOp>},
    {kOpcodeDelayLine2, {"DelayLineOp2", 56, 8, 48, 16, kernels::kKernelBlockDelay, 2},
     &op_class_info<DelayLineOp>},
    {kOpcodeGatedCurve,
     {"GatedCurveOp", 64, 4, 144, kGatedCurveCache, kernels::kKernelPitchTracker, 1},
     &op_class_info<GatedCurveOp>},
    {kOpcodePeakingBand1,
     {"PeakingBandOp1", 88, 4, 160, 28, kernels::kKernelPeaking, 1}, &op_class_info<FilterBandOp>},
    {kOpcodePeakingBand2,
     {"PeakingBandOp2", 88, 4, 160, 28, kernels::kKernelPeaking, 2}, &op_class_info<FilterBandOp>},
    {kOpcodePeakingBand5,
     {"PeakingBandOp5", 88, 4, 160, 28, kernels::kKernelPeaking, 5}, &op_class_info<FilterBandOp>},
    {kOpcodeLowShelf1, {"LowShelfOp1", 88, 4, 160, 28, kernels::kKernelLowShelf, 1},
     &op_class_info<FilterBandOp>},
    {kOpcodeLowShelf5, {"LowShelfOp5", 88, 4, 160, 28, kernels::kKernelLowShelf, 5},
     &op_class_info<FilterBandOp>},
    {kOpcodeHighShelf1,
     {"HighShelfOp1", 88, 4, 160, 28, kernels::kKernelHighShelf, 1}, &op_class_info<FilterBandOp>},
    {kOpcodeHighShelf5,
     {"HighShelfOp5", 88, 4, 160, 28, kernels::kKernelHighShelf, 5}, &op_class_info<FilterBandOp>},
    {kOpcodeLowPass1,
     {"LowPassOp1", 88, 4, 368, 28, kernels::kKernelResonantLowPass, 1},
     &op_class_info<FilterBandOp>},
    {kOpcodeLowPass2,
     {"LowPassOp2", 88, 4, 368, 28, kernels::kKernelResonantLowPass, 2},
     &op_class_info<FilterBandOp>},
    {kOpcodeLowPass5,
     {"LowPassOp5", 88, 4, 368, 28, kernels::kKernelResonantLowPass, 5},
     &op_class_info<FilterBandOp>},
    {kOpcodeSaturator1,
     {"SaturatorOp1", 52, 4, 48, 16, kernels::kKernelSoftClipper, 1}, &op_class_info<SaturatorOp>},
    {kOpcodeSaturator2,
     {"SaturatorOp2", 52, 4, 48, 16, kernels::kKernelSoftClipper, 2}, &op_class_info<SaturatorOp>},
    {kOpcodeSaturator5,
     {"SaturatorOp5", 52, 4, 48, 16, kernels::kKernelSoftClipper, 5}, &op_class_info<SaturatorOp>},
    {kOpcodeShelfSaturator1,
     {"ShelfSaturatorOp1", 124, 4, 368, 40, kernels::kKernelLowShelf, 1},
     &op_class_info<ShelfSaturatorOp>},
    {kOpcodeShelfSaturator2,
     {"ShelfSaturatorOp2", 124, 4, 368, 40, kernels::kKernelLowShelf, 2},
     &op_class_info<ShelfSaturatorOp>},
    {kOpcodeOnePoleLowPass1,
     {"OnePoleLowPassOp1", 64, 4, 96, 20, kernels::kKernelLowPass1, 1},
     &op_class_info<OnePoleFilterOp>},
    {kOpcodeOnePoleHighPass1,
     {"OnePoleHighPassOp1", 64, 4, 272, 20, kernels::kKernelHighPass1, 1},
     &op_class_info<OnePoleFilterOp>},
    {kOpcodeOnePoleHighPass2,
     {"OnePoleHighPassOp2", 64, 4, 272, 16, kernels::kKernelHighPass1, 2},
     &op_class_info<OnePoleFilterOp>},
    {kOpcodeOnePoleLowPass2,
     {"OnePoleLowPassOp2", 64, 4, 96, 16, kernels::kKernelLowPass1, 2},
     &op_class_info<OnePoleFilterOp>},
    {kOpcodeOnePoleLowPass5,
     {"OnePoleLowPassOp5", 64, 4, 96, 16, kernels::kKernelLowPass1, 5},
     &op_class_info<OnePoleFilterOp>},
    {kOpcodeCompressor1,
     {"CompressorOp1", 64, 4, 96, kCompressor1Cache, kernels::kKernelCompressor, 1},
     &op_class_info<CompressorOp>},
    {kOpcodeCompressor2,
     {"CompressorOp2", 64, 4, 96, kCompressorCache, kernels::kKernelCompressor, 2},
     &op_class_info<CompressorOp>},
    {kOpcodeCompressor5,
     {"CompressorOp5", 64, 4, 96, kCompressorCache, kernels::kKernelCompressor, 5},
     &op_class_info<CompressorOp>},
    {kOpcodeCompressor6,
     {"CompressorOp6", 64, 4, 96, kCompressorCache, kernels::kKernelCompressor, 6},
     &op_class_info<CompressorOp>},
};

// A linear scan that returns the first row with the opcode, or null when there is none. The
// pointer refers to the static table, so it stays valid while ops are built from it.
const Member* Find(uint32_t opcode) {
  for (const Member& m : kMembers) {
    if (m.opcode == opcode) return &m;
  }
  return nullptr;
}

}  // namespace

// The op constructors dereference this result at once, so an opcode needs its row in kMembers
// before its class can be built. KernelOp copies the shape, so ops do not search the table again
// on control frames.
const KernelOpShape* kernel_op_shape(uint32_t opcode) {
  const Member* m = Find(opcode);
  return m ? &m->shape : nullptr;
}

// The array is indexed by the opcode itself, so it must extend past the largest opcode registered
// here. Slots of other opcodes are left as they were.
void register_kernel_op_classes(OpClassInfo* classes) {
  for (const Member& m : kMembers) classes[m.opcode] = m.info();
  // RecordOnlyOp derives from AudioOp directly and has no kernel, hence no shape and no row in the
  // table; it is entered by hand, and kernel_op_shape finds nothing for it.
  classes[kOpcodeRecordOnly] = op_class_info<RecordOnlyOp>();
}

}  // namespace title
