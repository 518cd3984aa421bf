// `GatedCurveOp` (a tracker kernel fed only while the op is on) and `RecordOnlyOp`.
#include "audio/base/audio_diag.h"
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/kernel_ops/kernel_op_constants.h"

namespace title {

namespace {

constexpr uint32_t kCurveParams = 5;
constexpr uint32_t kCurveOutputs = 3;
// The five cached floats fill bytes 0 to 19 of the inline record, so a gate at 32 never overlaps
// them; the record must reach at least 33 bytes.
constexpr uint32_t kGateByte = 32;
constexpr uint32_t kPortOn = 0;
constexpr uint32_t kPortOff = 1;
constexpr uint32_t kRecordOnlyBytes = 36;

// The tracker's construction defaults of parameters 0-4, the cache's seeds.
constexpr float kCurveDefaults[kCurveParams] = {
    kernels::C_level_smoothing_14, kernels::C_pitch_smoothing_14, kernels::C_level_floor_14,
    kernels::C_pitch_rest_14, kernels::C_activity_scale_14};

}  // namespace

// The curve kernel's owner interface by index.
void curve_set_param(kernels::PitchTrackerKernel* k, uint32_t index, float value) {
  kernels::pitch_tracker_set_param(k, index, value);
}
void curve_set_gate(kernels::PitchTrackerKernel* k, uint32_t index, uint32_t value) {
  // Any nonzero value is folded to 1 before it reaches the kernel.
  kernels::pitch_tracker_set_enabled(k, index, value != 0 ? 1 : 0);
}
float curve_output(const kernels::PitchTrackerKernel* k, uint32_t index) {
  return index < kCurveOutputs ? kernels::pitch_tracker_get_output(k, index) : kFloorValue;
}

GatedCurveOp::GatedCurveOp(Graph* graph, uint32_t opcode)
    : KernelOp(graph, opcode, *kernel_op_shape(opcode)) {}

uint8_t* GatedCurveOp::gate(const GraphInstance* instance) const {
  return inline_record(instance) + kGateByte;
}

void GatedCurveOp::seed(float* cache) const {
  // These match the kernel's construction defaults, so the first open frame writes only inputs
  // that differ from them.
  for (uint32_t i = 0; i < kCurveParams; ++i) cache[i] = kCurveDefaults[i];
  // Off until an event switches it on, whatever the block held before.
  reinterpret_cast<uint8_t*>(cache)[kGateByte] = 0;
}

void GatedCurveOp::update(GraphInstance* instance) {
  auto* k = kernel<kernels::PitchTrackerKernel>(instance);
  const uint8_t on = *gate(instance);
  // The gate is passed on before the early return, so closing also reaches the kernel. While
  // closed, inputs are not read and the cache keeps its old values; on reopening, an input that
  // moved meanwhile differs from its cache word and is written then.
  curve_set_gate(k, 0, on);
  if (on == 0) return;
  float* c = cache(instance);
  for (uint32_t i = 0; i < kCurveParams; ++i) {
    float v;
    if (kernel_input_refresh(*this, instance, i, &c[i], &v)) curve_set_param(k, i, v);
  }
}

float GatedCurveOp::value(GraphInstance* instance, uint32_t port) const {
  if (port >= kCurveOutputs) {
    AUDIO_ASSERT(false, nullptr);
    return kFloorValue;
  }
  const auto* k = kernel<kernels::PitchTrackerKernel>(instance);
  // The kernel is null when the instance has no state area.
  return k ? curve_output(k, port) : kFloorValue;
}

// Only the byte changes here; the kernel sees it at the next control frame.
void GatedCurveOp::command(GraphInstance* instance, uint32_t port) {
  if (port == kPortOn) {
    *gate(instance) = 1;
  } else if (port == kPortOff) {
    *gate(instance) = 0;
  } else {
    AUDIO_ASSERT(false, nullptr);
  }
}

const uint8_t* RecordOnlyOp::load(const uint8_t* data) {
  load_base(data);
  return data + kRecordOnlyBytes;
}

}  // namespace title
