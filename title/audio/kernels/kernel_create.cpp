// Building kernels by type code, their sizes and the kernel memory the delay kernels claim.
#include <new>

#include "audio/kernels/dsp_kernel.h"
#include "audio/kernels/kernel_support.h"

namespace title::kernels {

namespace {

// Adds 15 and clears the low four bits, so 1 gives 16, 16 stays 16 and 17 gives 32.
constexpr uint32_t round16(size_t bytes) { return static_cast<uint32_t>((bytes + 15) & ~size_t{15}); }

}  // namespace

// Fills the shared header fields but not the type code: the init functions set that afterwards,
// and it must be there before dsp_kernel_claim_memory, which chooses by it.
void dsp_kernel_construct(DspKernel* kernel, uint32_t owner_name, uint16_t channels) {
  kernel->owner_name = owner_name;
  if (channels > kMaxKernelChannels) {
    // Every per-channel history holds six entries; more would run past them.
    kernel_fault(KernelFault::kChannelsClamped, "construct");
    channels = kMaxKernelChannels;
  }
  kernel->channels = channels;
  kernel->class_ref = kDspKernelClass;
}

// Puts the base class reference back and returns the same pointer. No memory is released here, so
// the storage stays with whoever supplied it.
DspKernel* dsp_kernel_destruct(DspKernel* kernel) {
  kernel->class_ref = kDspKernelClass;
  return kernel;
}

// Bytes to reserve for a type before dsp_kernel_create builds in them; 0 means the code has no
// kernel. The two switches have to list the same types and the same structs, or a kernel is built
// in too little room.
uint32_t dsp_kernel_size(int32_t type) {
  switch (type) {
    case kKernelGainRamp: return round16(sizeof(GainRampKernel));
    case kKernelLowPass1: return round16(sizeof(LowPass1Kernel));
    case kKernelResonantLowPass: return round16(sizeof(ResonantLowPassKernel));
    case kKernelHighPass1: return round16(sizeof(HighPass1Kernel));
    case kKernelPeaking:
    case kKernelLowShelf:
    case kKernelHighShelf: return round16(sizeof(BiquadKernel));
    case kKernelResamplingDelay: return round16(sizeof(ResamplingDelayKernel));
    case kKernelSoftClipper: return round16(sizeof(SoftClipperKernel));
    case kKernelPitchTracker: return round16(sizeof(PitchTrackerKernel));
    case kKernelModulatedDelay: return round16(sizeof(ModulatedDelayKernel));
    case kKernelCompressor: return round16(sizeof(CompressorKernel));
    case kKernelBlockDelay: return round16(sizeof(BlockDelayKernel));
    default: return 0;
  }
}

// Builds in place in the caller's memory, which must be aligned and at least dsp_kernel_size(type)
// bytes long. Only the two ring delays receive count. An unknown code is counted as a fault and
// gives null without touching the memory.
DspKernel* dsp_kernel_create(int32_t type, void* memory, uint32_t owner_name, uint16_t channels,
                             uint32_t count) {
  switch (type) {
    case kKernelGainRamp: return &dsp_kernel_init_0(memory, owner_name, channels)->header;
    case kKernelLowPass1: return &dsp_kernel_init_3(memory, owner_name, channels)->header;
    case kKernelResonantLowPass: return &dsp_kernel_init_4(memory, owner_name, channels)->header;
    case kKernelHighPass1: return &dsp_kernel_init_5(memory, owner_name, channels)->header;
    case kKernelPeaking: return &dsp_kernel_init_7(memory, owner_name, channels)->header;
    case kKernelLowShelf: return &dsp_kernel_init_9(memory, owner_name, channels)->header;
    case kKernelHighShelf: return &dsp_kernel_init_10(memory, owner_name, channels)->header;
    case kKernelResamplingDelay:
      return &dsp_kernel_init_11(memory, owner_name, channels, count)->header;
    case kKernelSoftClipper: return &dsp_kernel_init_12(memory, owner_name, channels)->header;
    case kKernelPitchTracker: return &dsp_kernel_init_14(memory, owner_name, channels)->header;
    case kKernelModulatedDelay: return &dsp_kernel_init_15(memory, owner_name, channels)->header;
    case kKernelCompressor: return &dsp_kernel_init_17(memory, owner_name, channels)->header;
    case kKernelBlockDelay:
      return &dsp_kernel_init_18(memory, owner_name, channels, count)->header;
    default:
      kernel_fault(KernelFault::kUnknownType, "create");
      return nullptr;
  }
}

// Gives a delay its start in the shared kernel memory and returns the running count for the next
// claim; other types return count unchanged. From count 0, a resampling delay with 2 channels and
// ring_blocks 3 has n = 8, starts at 0 and returns 2 x 1024 = 2048, where the next ring starts.
uint32_t dsp_kernel_claim_memory(DspKernel* kernel, uint32_t count) {
  // The running count doubles with every claim: generous, and every ring still fits its words.
  if (kernel->type == kKernelResamplingDelay) {
    // The cast back from the header holds only while the header is the first member of the kernel
    // struct.
    auto* k = reinterpret_cast<ResamplingDelayKernel*>(kernel);
    const uint32_t n = uint32_t{k->header.channels} * (k->ring_blocks + 1);
    k->ring = count;
    return 2 * (count + 128 * n);
  }
  if (kernel->type == kKernelBlockDelay) {
    auto* k = reinterpret_cast<BlockDelayKernel*>(kernel);
    const uint32_t n = uint32_t{k->header.channels} * (k->ring_blocks + 1);
    k->ring_offset = count;
    return 2 * (count + 512 * n);
  }
  return count;
}

}  // namespace title::kernels
