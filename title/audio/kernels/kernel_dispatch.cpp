// Running kernels by the type code of the list entry, in list order, once per stamp. Every type
// that has a kernel runs here, the owner-run gain ramp, resampling delay and modulated delay
// included: left out, the ops that own them would stay silent.
#include "audio/kernels/dsp_kernel.h"

namespace title::kernels {

namespace {

// The offset is added to a byte pointer before the cast, so it counts bytes, not kernels. A kernel
// of exactly this type must already have been built there.
template <typename Kernel>
Kernel* at(uint8_t* area, uint32_t offset) {
  return reinterpret_cast<Kernel*>(area + offset);
}

}  // namespace

// Filters the block in place and tells whether the type has a kernel; false leaves the block
// untouched. The type passed in decides the cast, not the one in the kernel's header, so the two
// must agree.
bool dsp_kernel_run(int32_t type, uint8_t* area, uint32_t offset, float* block,
                    const KernelContext& context, uint8_t flag) {
  switch (type) {
    case kKernelGainRamp:
      dsp_kernel_process_0(at<GainRampKernel>(area, offset), block);
      return true;
    case kKernelLowPass1:
      dsp_kernel_update_3(at<LowPass1Kernel>(area, offset), block, context, flag);
      return true;
    case kKernelResonantLowPass:
      dsp_kernel_update_4(at<ResonantLowPassKernel>(area, offset), block, context, flag);
      return true;
    case kKernelHighPass1:
      dsp_kernel_update_5(at<HighPass1Kernel>(area, offset), block, context, flag);
      return true;
    case kKernelPeaking:
      dsp_kernel_update_7(at<BiquadKernel>(area, offset), block, context, flag);
      return true;
    case kKernelLowShelf:
      dsp_kernel_update_9(at<BiquadKernel>(area, offset), block, context, flag);
      return true;
    case kKernelHighShelf:
      dsp_kernel_update_10(at<BiquadKernel>(area, offset), block, context, flag);
      return true;
    case kKernelResamplingDelay:
      dsp_kernel_process_11(at<ResamplingDelayKernel>(area, offset), block, context);
      return true;
    case kKernelSoftClipper:
      dsp_kernel_update_12(at<SoftClipperKernel>(area, offset), block, context, flag);
      return true;
    case kKernelPitchTracker:
      dsp_kernel_update_14(at<PitchTrackerKernel>(area, offset), block, context, flag);
      return true;
    case kKernelModulatedDelay:
      dsp_kernel_process_15(at<ModulatedDelayKernel>(area, offset), block);
      return true;
    case kKernelCompressor:
      dsp_kernel_update_17(at<CompressorKernel>(area, offset), block, context, flag);
      return true;
    case kKernelBlockDelay:
      dsp_kernel_update_18(at<BlockDelayKernel>(area, offset), block, context, flag);
      return true;
    default:
      return false;
  }
}

// Each kernel works on what the one before left in the block, so slot order shapes the sound. With
// a stored stamp of 7, a context stamp of 7 returns at once, which keeps histories and ramps from
// advancing twice; any other value runs the list and is then stored, even for an empty list. The
// result is 1 either way.
int dsp_kernel_run_list(const KernelSlot* slots, uint16_t count, int32_t* stored_stamp,
                        uint8_t* kernel_area, float* block, const KernelContext& context,
                        uint8_t flag) {
  if (*stored_stamp == context.stamp) return 1;
  for (uint16_t i = 0; i < count; ++i) {
    // The result is dropped on purpose of the loop: a slot with an unknown type is passed over and
    // the later slots still run.
    dsp_kernel_run(slots[i].type, kernel_area, slots[i].offset, block, context, flag);
  }
  *stored_stamp = context.stamp;
  return 1;
}

}  // namespace title::kernels
