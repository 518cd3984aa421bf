// The input timeline: a text file that drives the four pads frame by frame for replays.
//
// One line per change: frame pad buttons lx ly rx ry lt rt connected
//   frame      1 or more; the frame (counted by presents, the first frame is 1) from which the
//              line holds; lines come in order of frame
//   pad        0..3; a pad has at most one line per frame
//   buttons    held buttons joined by '+', or '-' for none: A B X Y START BACK LB RB LS RS
//              (stick presses) UP DOWN LEFT RIGHT (d-pad), in any case
//   lx ly rx ry  stick axes, -32768..32767, up and right positive
//   lt rt      triggers, 0..255
//   connected  1 or 0; a pad not connected reads nothing else
// A line's state holds until the pad's next line; a pad is not connected before its first line.
// '#' starts a comment; blank lines are skipped. See docs/input.md.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/kernel/xinput.h"

namespace zev::input {

struct TimelineEntry {
  uint64_t frame = 0;
  bool connected = false;
  kernel::XINPUT_GAMEPAD pad{};
};

struct TimelinePadState {
  bool connected = false;
  kernel::XINPUT_GAMEPAD pad{};
  // 1-based number of the line in force for this pad (0 before its first line): changes exactly
  // when the state does, so it serves as the packet number.
  uint32_t sequence = 0;
};

class PadTimeline {
 public:
  // The state of the pad (0..3) during the given frame.
  TimelinePadState StateAt(uint64_t frame, uint32_t pad) const;

  const std::vector<TimelineEntry>& entries(uint32_t pad) const { return pads_[pad]; }

 private:
  friend struct TimelineParser;
  std::array<std::vector<TimelineEntry>, kernel::kXInputMaxUsers> pads_;
};

struct TimelineError {
  uint32_t line = 0;  // 1-based
  std::string what;
};

// Parses the timeline text. On a fault gives none and fills error with the first bad line.
std::optional<PadTimeline> ParsePadTimeline(std::string_view text, TimelineError* error);

// Reads and parses the file; a fault is logged as "file:line: what" in the "input" category.
// Only a regular file of at most 64 MB is read: a folder, a device or a FIFO is refused with its
// kind named, a larger file with its size, before anything is read.
std::optional<PadTimeline> LoadPadTimeline(const std::string& file);

uint16_t InputLogCategory();

}  // namespace zev::input
