/*
 * Checks a requested speaker layout, copies it into the engine's block and derives one weight per
 * point from the gaps around it. A request should pass output_layout_request_fault before
 * output_layout_apply, whose loops and the weight computation rely on a count of 1 to 8 and
 * ascending points.
 */
#include "audio/base/output_layout.h"

#include <cmath>

namespace title {

void engine_layout_recompute(OutputLayoutBlock* layout) {
  const uint32_t n = layout->point_count;
  const float* p = layout->points;
  for (uint32_t i = 0; i < n; ++i) layout->weights[i] = kAudioBaseConstant;
  for (uint32_t i = 0; i < n; ++i) {
    float w = layout->weights[i];
    // Points -1, -0.5, 0, 0.5, 1 give sums 0.25, 0.5, 0.5, 0.5, 0.25. A single point takes both
    // outer branches, so no neighbour is read and its sum is 1.
    w += i == 0 ? (p[0] + 1.0f) * OutputLayoutBlock::kBoundaryFactor
                : (p[i] - p[i - 1]) * OutputLayoutBlock::kInnerFactor;
    w += i == n - 1 ? (1.0f - p[n - 1]) * OutputLayoutBlock::kBoundaryFactor
                    : (p[i + 1] - p[i]) * OutputLayoutBlock::kInnerFactor;
    layout->weights[i] = w;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const float w = layout->weights[i];
    // Points may lie outside -1 to 1, which makes an outer gap negative; the test keeps a negative
    // sum away from the square root.
    layout->weights[i] = w > 0.0f ? std::sqrt(w) : kAudioBaseConstant;
  }
}

const char* output_layout_request_fault(const OutputLayoutRequest& r) {
  if (r.point_count == 0 || r.point_count > OutputLayoutBlock::kMaxPoints) {
    return "point count outside 1..8";
  }
  if (!std::isfinite(r.value_a) || r.value_a == 0.0f) return "focus scale zero or not finite";
  if (!std::isfinite(r.mode_value)) return "rear gain not finite";
  for (uint32_t i = 0; i < r.point_count; ++i) {
    if (!std::isfinite(r.points[i])) return "point not finite";
    if (i > 0 && !(r.points[i] > r.points[i - 1])) return "points not ascending";
  }
  return nullptr;
}

void output_layout_apply(OutputLayoutBlock* layout, const OutputLayoutRequest& r) {
  // A fresh block has value_a 0, which the fault check refuses in a request, so the first checked
  // request always differs and gets its weights computed.
  bool differs = layout->point_count != r.point_count || layout->value_a != r.value_a ||
                 layout->mode_value != r.mode_value || layout->mode_byte != r.mode_byte;
  for (uint32_t i = 0; i < r.point_count; ++i) differs |= layout->points[i] != r.points[i];
  if (!differs) return;
  layout->point_count = r.point_count;
  layout->value_a = r.value_a;
  for (uint32_t i = 0; i < OutputLayoutBlock::kMaxPoints; ++i) {
    layout->points[i] = i < r.point_count ? r.points[i] : 0.0f;
  }
  layout->mode_value = r.mode_value;
  layout->mode_byte = r.mode_byte;
  engine_layout_recompute(layout);
  layout->changed = 1;
}

}  // namespace title
