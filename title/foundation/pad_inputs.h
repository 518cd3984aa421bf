// A pad's virtual inputs as plain values: the names of the 18 inputs and a record of one pad's
// inputs read once. Readers that are handed a record (the renderer's free-look camera) include
// this and nothing of the pad reader that polls.
#pragma once

#include <cstdint>

namespace title {

// Virtual inputs of input_get_axis (foundation/pad_reader.h).
enum PadInput : int32_t {
  kPadLeftStickX = 0,
  kPadLeftStickY = 1,  // down positive, as the d-pad
  kPadRightStickX = 2,
  kPadRightStickY = 3,
  kPadDpadHorizontal = 4,  // right positive
  kPadDpadVertical = 5,    // down positive
  kPadLeftStickPress = 6,
  kPadRightStickPress = 7,
  kPadLeftTrigger = 8,
  kPadRightTrigger = 9,
  kPadLeftShoulder = 10,
  kPadRightShoulder = 11,
  kPadA = 12,
  kPadB = 13,
  kPadX = 14,
  kPadY = 15,
  kPadStart = 16,
  kPadBack = 17,
  kPadInputCount = 18,
};

// One pad's virtual inputs as its last poll left them, read once.
struct PadInputs {
  float value[kPadInputCount];
};

}  // namespace title
