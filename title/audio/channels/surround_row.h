// What the row-based surround pans share: a row's weights from its focus value, the fold of an
// angle behind the listener to the front, and one matrix element of a row.
#pragma once

#include <cmath>

#include "audio/channels/channel_constants.h"
#include "audio/channels/channel_ops.h"
#include "audio/channels/ring_pan.h"

namespace title::channels {

// The row's weights follow a focus value that differs from the cached one (the cache itself is
// updated with the pan).
inline void surround_row_weights(SurroundRow* row, float x) {
  if (input_differs(row->focus, x)) {
    row->diffuse = gain_sqrt(1.0f - x);
    row->directional = gain_sqrt(x);
  }
}

// Whether the row's pan must be placed again: an input differs from its cache, or the layout
// changed.
inline bool surround_row_stale(const SurroundRow& row, float angle, float second, float x,
                               const SpeakerLayout& layout) {
  return input_differs(row.angle, angle) || input_differs(row.second, second) ||
         input_differs(row.focus, x) || layout.layout_changed;
}

// With the rear folded, an angle behind mirrors to the front half of the ring.
inline float surround_fold(float s, const SpeakerLayout& layout) {
  if (layout.rear_enabled) return s;
  if (s < kFoldLow) return kLowerBound - s;
  return s > 0.5f ? 1.0f - s : s;
}

// The row's share of a speaker slot: diffuse x its diffuse gain plus directional x its pair
// gain, the sum fused.
inline float surround_share(const SurroundRow& row, const float* gains, uint32_t slot,
                            const SpeakerLayout& layout) {
  return std::fma(row.diffuse, layout.diffuse_gains[slot], row.directional * gains[slot]);
}

// Initial row: cached angles as given, focus 1, weights fully directional.
inline SurroundRow surround_row_initial(float angle) {
  return SurroundRow{angle, angle, 1.0f, 0.0f, 1.0f};
}

}  // namespace title::channels
