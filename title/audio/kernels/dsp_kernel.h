// DSP kernels: the small processing objects that kernel-backed operators build in place in an
// instance's process area and that run over one sample block per pass. A sample block is
// `channels` consecutive runs of 256 floats, channel 0 first. Kernels hold no host pointers
// (rings are word offsets into the context's kernel memory), take no locks and never allocate.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/kernels/kernel_constants.h"

namespace title::kernels {

// What a pass hands every kernel; the graph fills it from its tick context.
struct KernelContext {
  int32_t stamp = 0;                     // the pass's stamp; a list runs once per stamp
  uint16_t ticks_per_control_frame = 1;  // the averaging period, in passes
  uint16_t tick_index = 0;               // this pass within the period
  float frame_position_step = 1.0f;      // the period's averaging factor (1 / its length)
  float* kernel_memory = nullptr;        // rings of the delay kernels, indexed in words
  uint32_t kernel_memory_words = 0;      // words at kernel_memory; a ring outside is not touched
};

// The one class every kernel type shares; only the destructor is in its table.
inline constexpr uint32_t kDspKernelClass = 0x44535000u;  // "DSP\0"

struct DspKernel {
  uint32_t class_ref;
  uint32_t type;
  uint16_t channels;
  uint32_t owner_name;  // the owner's name word, for identification only
};

// Type codes that have a kernel.
enum KernelType : int32_t {
  kKernelGainRamp = 0,
  kKernelLowPass1 = 3,
  kKernelResonantLowPass = 4,
  kKernelHighPass1 = 5,
  kKernelPeaking = 7,
  kKernelLowShelf = 9,
  kKernelHighShelf = 10,
  kKernelResamplingDelay = 11,
  kKernelSoftClipper = 12,
  kKernelPitchTracker = 14,
  kKernelModulatedDelay = 15,
  kKernelCompressor = 17,
  kKernelBlockDelay = 18,
};

// Type 0 (gain ramp).
struct GainRampKernel {
  DspKernel header;
  float target_gain;
  float current_gain;
};

// Type 3 (one-pole low-pass with gliding cutoff).
struct LowPass1Kernel {
  DspKernel header;
  float target_cutoff, cutoff, out_gain, last_cutoff;
  float b, a;
  float x1[kMaxKernelChannels], y1[kMaxKernelChannels];
};

// Type 5 (one-pole high-pass): histories of the last four inputs and outputs, oldest first.
struct HighPass1Kernel {
  DspKernel header;
  float cutoff, out_gain, last_cutoff;
  float b, a;
  alignas(16) float x_hist[kMaxKernelChannels][4];
  alignas(16) float y_hist[kMaxKernelChannels][4];
};

// Type 4 (resonant low-pass). History group 0 holds {x[n-1], x[n-2], y[n-1], y[n-2]}; the other
// two groups are reserved.
struct ResonantLowPassKernel {
  DspKernel header;
  float target_cutoff, cutoff, resonance, gain;
  float spare_unset;
  float last_cutoff, last_resonance, last_gain;
  float a1, a2, b0, b1;
  alignas(16) float history[3][kMaxKernelChannels][4];
};

// Types 7 (peaking; b1 is a1), 9 (low shelf) and 10 (high shelf).
struct BiquadKernel {
  DspKernel header;
  float frequency, q, gain, clamp;
  float last_frequency, last_q, last_gain;
  float a1, a2, b0, b1, b2;
  float x1[kMaxKernelChannels], y1[kMaxKernelChannels];
  float x2[kMaxKernelChannels], y2[kMaxKernelChannels];
};

// Type 11 (resampling delay), one channel; its ring is T = channels x (N + 1) x 256 words at
// word `ring` of the kernel memory.
struct ResamplingDelayKernel {
  DspKernel header;
  uint32_t unused;
  uint32_t ring;
  int32_t target_lag;
  int32_t lag;
  float last_sample;
  uint32_t read_pos;
  uint32_t write_pos;
  uint32_t ring_blocks;
};

// Type 12 (soft clipper).
struct SoftClipperKernel {
  DspKernel header;
  float drive_target, knee_target, output_gain_target;
  float drive, knee, output_gain;
};

// Type 14 (pitch and level tracker).
struct PitchTrackerKernel {
  DspKernel header;
  uint8_t enabled;
  float level, level_raw, pitch;
  float level_smoothing, pitch_smoothing, level_floor, pitch_rest;
  float blend, output;
  float blend_smoothing, low_level_threshold, pitch_scale, high_pitch_threshold;
  float activity_scale, gate_threshold, reference_frequency, pitch_exponent, level_gain;
  float pitch_return_fast, pitch_return_slow;
  float spare;
  float activity;
  float level_mean, pitch_mean, activity_mean;
  float level_sum, pitch_sum, activity_sum;
  uint8_t spare_byte;
};

// Type 15 (modulated delay): a 64-sample line per channel.
inline constexpr uint32_t kModulatedLineSamples = 64;
struct ModulatedDelayKernel {
  DspKernel header;
  float dry_gain, wet_gain, lfo_phase, lfo_rate, depth, feedback;
  uint32_t write_index;
  alignas(16) float line[kMaxKernelChannels * kModulatedLineSamples];
};

// Type 17 (compressor).
struct CompressorKernel {
  DspKernel header;
  float detector_input, detector_decay, spare;
  float channel_power[kMaxKernelChannels];
  float level, attack_time, release_time, threshold, slope, makeup_gain;
  float gain, previous_gain;
};

// Library-wide switch: while nonzero every compressor passes its block untouched.
extern std::atomic<uint8_t> v_bypass_17;

// Type 18 (block delay); channel i's ring is N + 1 blocks at word ring_offset + i (N + 1) 256.
struct BlockDelayKernel {
  DspKernel header;
  uint32_t ring_offset;
  float send_gain, wet_gain, dry_gain;
  uint32_t delay_blocks;
  uint32_t applied_delay;
  uint32_t write_block;
  uint32_t ring_blocks;
};

// Kernels fit the places their owners reserve in the process area.
static_assert(sizeof(GainRampKernel) <= 32);
static_assert(sizeof(LowPass1Kernel) <= 96);
static_assert(sizeof(ResonantLowPassKernel) <= 368);
static_assert(sizeof(HighPass1Kernel) <= 272);
static_assert(sizeof(BiquadKernel) <= 160);
static_assert(sizeof(SoftClipperKernel) <= 48);
static_assert(sizeof(PitchTrackerKernel) <= 144);
static_assert(sizeof(ModulatedDelayKernel) <= 1584);
static_assert(sizeof(CompressorKernel) <= 96);
static_assert(sizeof(ResamplingDelayKernel) <= 48);
static_assert(sizeof(BlockDelayKernel) <= 48);

// Bytes a kernel of the type occupies, rounded up to 16 (what an owner reserves); 0 for a code
// without a kernel.
uint32_t dsp_kernel_size(int32_t type);

// Builds a kernel of the given type at memory (16-byte aligned, dsp_kernel_size bytes) with its
// initial values; count is the ring length in blocks for types 11 and 18. A code without a
// kernel builds nothing, logs once and gives null. Channel counts above 6 are clamped to 6.
DspKernel* dsp_kernel_create(int32_t type, void* memory, uint32_t owner_name, uint16_t channels,
                             uint32_t count = 0);
// Stores the class reference again; releases nothing.
DspKernel* dsp_kernel_destruct(DspKernel* kernel);
// The header stores, as every constructor performs them (the caller stores the type).
void dsp_kernel_construct(DspKernel* kernel, uint32_t owner_name, uint16_t channels);

// The constructors, by type code.
GainRampKernel* dsp_kernel_init_0(void* memory, uint32_t owner_name, uint16_t channels);
LowPass1Kernel* dsp_kernel_init_3(void* memory, uint32_t owner_name, uint16_t channels);
ResonantLowPassKernel* dsp_kernel_init_4(void* memory, uint32_t owner_name, uint16_t channels);
HighPass1Kernel* dsp_kernel_init_5(void* memory, uint32_t owner_name, uint16_t channels);
BiquadKernel* dsp_kernel_init_7(void* memory, uint32_t owner_name, uint16_t channels);
BiquadKernel* dsp_kernel_init_9(void* memory, uint32_t owner_name, uint16_t channels);
BiquadKernel* dsp_kernel_init_10(void* memory, uint32_t owner_name, uint16_t channels);
ResamplingDelayKernel* dsp_kernel_init_11(void* memory, uint32_t owner_name, uint16_t channels,
                                          uint32_t ring_blocks);
SoftClipperKernel* dsp_kernel_init_12(void* memory, uint32_t owner_name, uint16_t channels);
PitchTrackerKernel* dsp_kernel_init_14(void* memory, uint32_t owner_name, uint16_t channels);
ModulatedDelayKernel* dsp_kernel_init_15(void* memory, uint32_t owner_name, uint16_t channels);
CompressorKernel* dsp_kernel_init_17(void* memory, uint32_t owner_name, uint16_t channels);
BlockDelayKernel* dsp_kernel_init_18(void* memory, uint32_t owner_name, uint16_t channels,
                                     uint32_t ring_blocks);

// The processing routines: one pass over block, in place (type 14 only reads it). Each returns
// 1 (a disabled tracker 0). Types 9 and 10 filter only while flag is nonzero.
int dsp_kernel_process_0(GainRampKernel* kernel, float* block);
int dsp_kernel_update_3(LowPass1Kernel* kernel, float* block, const KernelContext& context,
                        uint8_t flag);
int dsp_kernel_update_4(ResonantLowPassKernel* kernel, float* block, const KernelContext& context,
                        uint8_t flag);
int dsp_kernel_update_5(HighPass1Kernel* kernel, float* block, const KernelContext& context,
                        uint8_t flag);
int dsp_kernel_update_7(BiquadKernel* kernel, float* block, const KernelContext& context,
                        uint8_t flag);
int dsp_kernel_update_9(BiquadKernel* kernel, float* block, const KernelContext& context,
                        uint8_t flag);
int dsp_kernel_update_10(BiquadKernel* kernel, float* block, const KernelContext& context,
                         uint8_t flag);
int dsp_kernel_process_11(ResamplingDelayKernel* kernel, float* block,
                          const KernelContext& context);
int dsp_kernel_update_12(SoftClipperKernel* kernel, float* block, const KernelContext& context,
                         uint8_t flag);
int dsp_kernel_update_14(PitchTrackerKernel* kernel, float* block, const KernelContext& context,
                         uint8_t flag);
int dsp_kernel_process_15(ModulatedDelayKernel* kernel, float* block);
int dsp_kernel_update_17(CompressorKernel* kernel, float* block, const KernelContext& context,
                         uint8_t flag);
int dsp_kernel_update_18(BlockDelayKernel* kernel, float* block, const KernelContext& context,
                         uint8_t flag);

// The resampler of type 11: m samples at destination covering the 256 at source from previous
// (the last sample of the run before) onward, by linear interpolation.
void resample_linear(float* destination, const float* source, uint32_t m, float previous);

// One entry of an op state's kernel list: a type code (-1: empty) and the kernel's byte offset
// in the kernel area.
struct KernelSlot {
  int32_t type;
  uint32_t offset;
};

// Runs one kernel by the list's type code (never by the object's own type word); false when the
// code has no kernel (then nothing runs).
bool dsp_kernel_run(int32_t type, uint8_t* kernel_area, uint32_t offset, float* block,
                    const KernelContext& context, uint8_t flag);

// The list walk of one op state: when *stored_stamp differs from the context's stamp, runs every
// slot in list order over the same block (each kernel sees what the previous one left), then
// stores the stamp. Codes -1, 1, 2, 6, 8, 13, 16 and 19 and above run nothing. Returns 1.
int dsp_kernel_run_list(const KernelSlot* slots, uint16_t count, int32_t* stored_stamp,
                        uint8_t* kernel_area, float* block, const KernelContext& context,
                        uint8_t flag);

// The kernel memory a delay kernel claims: stores the running count (in words) as the ring's
// position of types 11 and 18 and gives the next count; other types give count unchanged.
uint32_t dsp_kernel_claim_memory(DspKernel* kernel, uint32_t count);

// The tracker's owner interface by index: parameters 0-4 (5 and above store nothing), outputs
// 0-2 (others read 0), and the enable switch (index 0 only).
void pitch_tracker_set_param(PitchTrackerKernel* kernel, uint32_t index, float value);
float pitch_tracker_get_output(const PitchTrackerKernel* kernel, uint32_t index);
void pitch_tracker_set_enabled(PitchTrackerKernel* kernel, uint32_t index, int32_t value);

}  // namespace title::kernels
