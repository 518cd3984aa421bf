// The keyboard's map onto pad 0: which physical keys (SDL scancodes) press which pad input.
// Defaults and the [keyboard] table of the configuration file are described in docs/input.md.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "runtime/kernel/xinput.h"

namespace zev::cvar {
struct ConfigFile;  // runtime/cvar/config_file.h
}  // namespace zev::cvar

namespace zev::input {

// Every pad input a key can drive, in the order of the configuration names.
enum class PadInput : uint32_t {
  kA, kB, kX, kY, kStart, kBack, kLeftShoulder, kRightShoulder, kLeftTrigger, kRightTrigger,
  kLeftThumb, kRightThumb, kDpadUp, kDpadDown, kDpadLeft, kDpadRight,
  kLeftStickUp, kLeftStickDown, kLeftStickLeft, kLeftStickRight,
  kRightStickUp, kRightStickDown, kRightStickLeft, kRightStickRight,
  kCount,
};
inline constexpr size_t kPadInputCount = static_cast<size_t>(PadInput::kCount);

struct KeyboardMap {
  std::array<std::vector<int>, kPadInputCount> scancodes;

  static KeyboardMap Defaults();
  // The pad state of the held keys (held is indexed by scancode; out of range keys are not
  // held). Opposite directions cancel; a stick direction gives full deflection.
  kernel::XINPUT_GAMEPAD Apply(const std::vector<bool>& held) const;
  // The d-pad's up, down, left and right for the held keys of the left stick's directions, each
  // on its own (opposite keys do not cancel: each is a press of its own to a list).
  uint16_t StickKeysAsDpad(const std::vector<bool>& held) const;
};

// The process's map (defaults until LoadKeyboardMap reads another). Any thread.
KeyboardMap CurrentKeyboardMap();

// Makes the [keyboard] table of the configuration file the process's key map (the one every
// input system uses). No table (or no file): the default map. Each bad entry logs one error
// naming the file, line and key (while the file's bad-line log lists; config.bad_lines), and
// that input keeps its default keys. The file's syntax errors
// are the flag reader's to report. Gives false when any entry was refused.
bool LoadKeyboardMap(const cvar::ConfigFile& config);

}  // namespace zev::input
