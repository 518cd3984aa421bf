/*
 * Keeps one record for the whole program, replaced as a unit, and checks pad lookups against both
 * its count and the array size.
 */
#include "foundation/frame_input.h"

namespace title {

namespace {

FrameInput current;

}  // namespace

const FrameInput& frame_input() { return current; }

void frame_input_set(const FrameInput& input) { current = input; }

const PadInputs* frame_pad(int32_t i) {
  if (i < 0 || i >= current.pad_count || i >= kFramePadCount) return nullptr;
  return &current.pads[i];
}

bool frame_pad_connected(int32_t i) { return frame_pad(i) != nullptr && current.connected[i] != 0; }

}  // namespace title
