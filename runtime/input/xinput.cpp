/*
 * Checks the arguments of the pad calls and forwards them to the current input system; with none
 * present, a valid call reports the device as not connected.
 */
#include "runtime/kernel/xinput.h"

#include <cstring>

#include "runtime/input/input_system.h"

namespace zev::kernel {

uint32_t XInputGetState(uint32_t user, XINPUT_STATE* state) {
  if (user >= kXInputMaxUsers || state == nullptr) return kErrorBadArguments;
  uint32_t result = kErrorDeviceNotConnected;
  input::WithCurrentInputSystem([&](input::InputSystem* system) {
    if (system) result = system->GetState(user, state);
  });
  // On failure the caller reads a neutral pad, not whatever its buffer held before.
  if (result != kErrorSuccess) std::memset(state, 0, sizeof(*state));
  return result;
}

uint32_t XInputSetState(uint32_t user, const XINPUT_VIBRATION* vibration) {
  if (user >= kXInputMaxUsers || vibration == nullptr) return kErrorBadArguments;
  uint32_t result = kErrorDeviceNotConnected;
  input::WithCurrentInputSystem([&](input::InputSystem* system) {
    if (system) result = system->SetState(user, *vibration);
  });
  return result;
}

}  // namespace zev::kernel
