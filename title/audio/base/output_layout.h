// The speaker layout the engine keeps and the multi-channel ops pan by: the points, their
// weights and the request that replaces them between two ticks.
#pragma once

#include <cstdint>

#include "audio/base/audio_memory.h"

namespace title {

struct OutputLayoutBlock {
  static constexpr uint32_t kMaxPoints = 8;
  static constexpr float kBoundaryFactor = 0.5f;  // h: the outer gaps
  static constexpr float kInnerFactor = 0.5f;     // k: the gaps between points
  uint32_t point_count = 5;
  float value_a = 0.0f;
  float points[kMaxPoints] = {};
  float weights[kMaxPoints] = {};
  float mode_value = 1.0f;
  uint8_t mode_byte = 1;
  uint8_t changed = 0;
};
static_assert(OutputLayoutBlock::kBoundaryFactor == 0.5f);
// A whole layout, as the setter posts it: the audio thread takes it between two ticks, so no
// pass reads half of an old layout and half of a new one.
struct OutputLayoutRequest {
  uint32_t point_count = 5;
  float value_a = 1.0f;
  float points[OutputLayoutBlock::kMaxPoints] = {};
  float mode_value = 1.0f;
  uint8_t mode_byte = 1;
};
// Null when the request can be taken, else what it breaks (count 1..8, finite values,
// ascending points, a non-zero a).
const char* output_layout_request_fault(const OutputLayoutRequest& request);
// Takes the request into the block: on any difference the weights are recomputed and the
// changed byte set. Audio thread (the ring's execution), or tests.
void output_layout_apply(OutputLayoutBlock* layout, const OutputLayoutRequest& request);
// The title's initial layout: a and the five points from left to right (p3 at the centre).
inline constexpr float kLayoutValueA = 1.0f;
inline constexpr float kLayoutPoints[5] = {-1.0f, -0.5f, kAudioBaseConstant, 0.5f, 1.0f};

// Weights of the points: each takes its two neighbouring gaps (-1 and +1 standing in at the
// ends; outer gaps by h, inner by k), then the square root; a sum of 0 or less gives c0.
void engine_layout_recompute(OutputLayoutBlock* layout);

}  // namespace title
