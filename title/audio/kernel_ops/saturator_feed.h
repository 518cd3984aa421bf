// The control mapping of a soft-clipper kernel, shared by the saturators and the shelf
// saturators' middle stage: drive from a level in decibels, the knee within [0, 1], and the
// output gain from a factor and an argument.
#pragma once

#include <cstdint>

#include "audio/kernel_ops/kernel_op.h"

namespace title {

// Input indexes of the four controls and their cache words.
struct SaturatorInputs {
  uint32_t drive, knee, out_argument, out_factor;
};

// Reads the four inputs (drive, knee, factor, argument in this order) and rewrites the targets
// whose inputs changed.
void saturator_feed(const KernelOp& op, GraphInstance* instance,
                    kernels::SoftClipperKernel* kernel, const SaturatorInputs& inputs,
                    const SaturatorInputs& words);

// The targets as the feed derives them.
float saturator_drive(float level);
float saturator_knee(float knee);
float saturator_output_gain(float factor, float argument);

}  // namespace title
