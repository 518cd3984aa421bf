// The console's pad service: XInputGetState and XInputSetState on user indexes 0..3, answered by
// the current input system (runtime/input/input_system.h).
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_types.h"

namespace zev::kernel {

// Buttons word masks (the console's published values).
inline constexpr uint16_t kXInputDpadUp = 0x0001;
inline constexpr uint16_t kXInputDpadDown = 0x0002;
inline constexpr uint16_t kXInputDpadLeft = 0x0004;
inline constexpr uint16_t kXInputDpadRight = 0x0008;
inline constexpr uint16_t kXInputStart = 0x0010;
inline constexpr uint16_t kXInputBack = 0x0020;
inline constexpr uint16_t kXInputLeftThumb = 0x0040;
inline constexpr uint16_t kXInputRightThumb = 0x0080;
inline constexpr uint16_t kXInputLeftShoulder = 0x0100;
inline constexpr uint16_t kXInputRightShoulder = 0x0200;
inline constexpr uint16_t kXInputA = 0x1000;
inline constexpr uint16_t kXInputB = 0x2000;
inline constexpr uint16_t kXInputX = 0x4000;
inline constexpr uint16_t kXInputY = 0x8000;

inline constexpr uint32_t kXInputMaxUsers = 4;

// Sticks: -32768..32767, up and right positive. Triggers: 0..255.
struct XINPUT_GAMEPAD {
  uint16_t wButtons;
  uint8_t bLeftTrigger;
  uint8_t bRightTrigger;
  int16_t sThumbLX;
  int16_t sThumbLY;
  int16_t sThumbRX;
  int16_t sThumbRY;

  bool operator==(const XINPUT_GAMEPAD&) const = default;
};

struct XINPUT_STATE {
  uint32_t dwPacketNumber;  // changes whenever the pad's state changed since the last read
  XINPUT_GAMEPAD Gamepad;
};

struct XINPUT_VIBRATION {
  uint16_t wLeftMotorSpeed;   // the low-frequency motor
  uint16_t wRightMotorSpeed;  // the high-frequency motor
};

// Writes the pad's state. kErrorSuccess when written; kErrorDeviceNotConnected (state zeroed)
// when the pad is not connected or no input system exists; kErrorBadArguments for a user above
// 3 or a null state. Any thread.
uint32_t XInputGetState(uint32_t user, XINPUT_STATE* state);

// Sets the pad's motors (rumble through SDL where the pad has motors; kept for ever unless set
// again, up to SDL's longest rumble). kErrorSuccess for a connected pad, motors or not;
// kErrorDeviceNotConnected otherwise; kErrorBadArguments for a user above 3 or null. Any thread.
uint32_t XInputSetState(uint32_t user, const XINPUT_VIBRATION* vibration);

}  // namespace zev::kernel
