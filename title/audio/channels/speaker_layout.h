// `SpeakerLayout`: the engine's output layout block as the pans read it. One copy is taken per
// control frame; the engine changes the block only between ticks (its changes travel the command
// ring), so a copy never mixes two layouts.
#pragma once

#include <cstdint>

namespace title {
struct OutputLayoutBlock;
}

namespace title::channels {

struct SpeakerLayout {
  static constexpr uint32_t kMaxSpeakers = 8;
  static constexpr uint32_t kDiffuseGains = 5;
  uint32_t speaker_count = 0;          // 1..8 when sound (the pans clamp whatever they get)
  float pan_focus_scale = 1.0f;        // focus inputs are divided by it
  float speaker_angles[kMaxSpeakers] = {};  // ascending, in half turns
  float diffuse_gains[kMaxSpeakers] = {};   // the non-directional share; 0..4 reach a matrix
  float rear_gain = 1.0f;              // what a row keeps at the back of the ring
  uint8_t rear_enabled = 1;            // 0: angles behind fold to the front half
  uint8_t layout_changed = 0;          // non-zero: every pan recomputes
};

// The layout block seen as a speaker layout.
SpeakerLayout speaker_layout_from(const OutputLayoutBlock& block);
// The running engine's layout, or the layout a new engine starts with when none runs.
SpeakerLayout speaker_layout_current();

}  // namespace title::channels
