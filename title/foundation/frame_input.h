// The frame's input: every pad's virtual inputs and whether it answered, read once at the top of
// the frame. The flow alone polls the pads and fills this record; the actors, the pages, the
// camera and the flow's own controls read it, so every reader of one frame sees the same values
// and none of them reaches the pad reader or the console's pads.
#pragma once

#include <cstdint>

#include "foundation/pad_inputs.h"

namespace title {

inline constexpr int32_t kFramePadCount = 4;

struct FrameInput {
  int32_t pad_count = 0;  // pads with a record: 0 until the pads are set up, then 4
  PadInputs pads[kFramePadCount]{};
  uint8_t connected[kFramePadCount]{};  // 1 when the pad's last poll succeeded
};

// This frame's record: no pads until the flow's first poll.
const FrameInput& frame_input();
// Replaces the record: the flow once a frame (tests standing in for it).
void frame_input_set(const FrameInput& input);
// Pad i's inputs, or null when pad i has no record (outside 0..pad_count-1).
const PadInputs* frame_pad(int32_t i);
// Whether pad i has a record and answered its last poll.
bool frame_pad_connected(int32_t i);

}  // namespace title
