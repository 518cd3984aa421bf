// The kernel-backed op classes. A family is one C++ class; its members (channel counts, kernel
// types, update variants) are the rows of the opcode table below, named as the classes they are.
#pragma once

#include <cstdint>

#include "audio/graph/audio_op.h"
#include "audio/graph/opcodes.h"
#include "audio/kernel_ops/kernel_op.h"

namespace title {

// The shape of the class an opcode builds; null for an opcode of no kernel-backed class.
const KernelOpShape* kernel_op_shape(uint32_t opcode);
// Enters every kernel-backed class into the registry's table.
void register_kernel_op_classes(OpClassInfo* classes);

// `GainOp`: input 0 is the gain kernel's target gain.
class GainOp final : public KernelOp {
 public:
  GainOp(Graph* graph, uint32_t opcode);
 protected:
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
};

// `DirectControlOp`: input k is parameter k of the modulated delay (dry, wet, phase, rate,
// depth, feedback); the cache starts at the kernel's defaults, so equal inputs never write.
class DirectControlOp final : public KernelOp {
 public:
  DirectControlOp(Graph* graph, uint32_t opcode);
 protected:
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
};

// `SampleLengthOp`: input 0, a time, is the sample memory's length in samples (at most its 96
// blocks).
class SampleLengthOp final : public KernelOp {
 public:
  SampleLengthOp(Graph* graph, uint32_t opcode);
 protected:
  void construct_kernels(GraphInstance* instance) override;
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
};

// `DelayLineOp1`, `DelayLineOp2`: a delay line whose capacity comes from the record's maximum
// delay; inputs delay time, feedback, wet level and dry level.
class DelayLineOp final : public KernelOp {
 public:
  DelayLineOp(Graph* graph, uint32_t opcode);
  // The capacity in blocks the record's maximum delay asks for (bounded).
  uint32_t capacity_blocks() const;
 protected:
  void construct_kernels(GraphInstance* instance) override;
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
 private:
  float rate_a_;
  float rate_b_;
};

// `GatedCurveOp`: a tracker kernel whose gate follows the op's on/off state (event 0 opens,
// 1 closes); its five parameters follow the inputs only while open; value ports 0-2 are the
// kernel's outputs.
class GatedCurveOp final : public KernelOp {
 public:
  GatedCurveOp(Graph* graph, uint32_t opcode);
  float value(GraphInstance* instance, uint32_t port) const override;
  void command(GraphInstance* instance, uint32_t port) override;
  uint32_t command_count() const override { return 2; }
  // The on/off byte behind the cache.
  uint8_t* gate(const GraphInstance* instance) const;
 protected:
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
};

// The curve kernel's owner interface by index: parameters 0-4 (others store nothing), the
// gate (index 0 only; nonzero opens it), outputs 0-2 (others read kFloorValue).
void curve_set_param(kernels::PitchTrackerKernel* kernel, uint32_t index, float value);
void curve_set_gate(kernels::PitchTrackerKernel* kernel, uint32_t index, uint32_t value);
float curve_output(const kernels::PitchTrackerKernel* kernel, uint32_t index);

// `RecordOnlyOp`: keeps its name and record; nothing per instance.
class RecordOnlyOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override;
  const char* type_name() const override { return "RecordOnlyOp"; }
  uint32_t flags() const override { return 0; }
};

// The ten filter-band classes: peaking (type 7), low shelf (9), high shelf (10) and resonant
// low-pass (4) over seven inputs: base frequency, frequency exponent, frequency scale, shape,
// level, gain scale, limit.
class FilterBandOp final : public KernelOp {
 public:
  FilterBandOp(Graph* graph, uint32_t opcode);
 protected:
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
};

// The three saturators: a soft clipper over drive level, knee, output argument and factor.
class SaturatorOp final : public KernelOp {
 public:
  SaturatorOp(Graph* graph, uint32_t opcode);
 protected:
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
};

// The two shelf saturators: a low shelf, a soft clipper and a second low shelf, sharing one
// frequency and slope.
class ShelfSaturatorOp final : public KernelOp {
 public:
  ShelfSaturatorOp(Graph* graph, uint32_t opcode);
  // The three kernels lie at the kernel offset, +160 and +208 of the class's 368 bytes.
  uint32_t shaper_offset() const { return kernel_offset_ + kShaperPlace; }
  uint32_t second_shelf_offset() const { return kernel_offset_ + kSecondShelfPlace; }
  static constexpr uint32_t kShaperPlace = 160;
  static constexpr uint32_t kSecondShelfPlace = 208;
  // All three kernels, in the order the sound passes them: shelf, clipper, second shelf.
  uint32_t kernel_slot_count() const override { return 3; }
  OfferedKernel offered_kernel(const GraphInstance* instance, uint32_t k) const override;
 protected:
  void construct_kernels(GraphInstance* instance) override;
  void destroy_kernels(GraphInstance* instance) override;
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
};

// The five one-pole filters (low-pass type 3, high-pass type 5): cutoff, cutoff exponent,
// cutoff scale, level and gain drive the cutoff and output gain. Form A caches all five
// inputs; form B leaves the cutoff uncached and skips a scale or exponent at kFloorValue.
class OnePoleFilterOp final : public KernelOp {
 public:
  OnePoleFilterOp(Graph* graph, uint32_t opcode);
  bool form_b() const { return form_b_; }
 protected:
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
 private:
  void update_form_a(GraphInstance* instance);
  void update_form_b(GraphInstance* instance);
  bool form_b_;
};

// The four compressors (1, 2, 5, 6 channels): attack, release, threshold, slope, output gain.
// `CompressorOp1` offers the kernel's gain on value port 0.
class CompressorOp final : public KernelOp {
 public:
  CompressorOp(Graph* graph, uint32_t opcode);
  float value(GraphInstance* instance, uint32_t port) const override;
 protected:
  void seed(float* cache) const override;
  void update(GraphInstance* instance) override;
};

}  // namespace title
