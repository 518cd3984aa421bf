/*
 * Binds an input system's screen operations into callbacks that hold its raw pointer; the presses
 * are taken from pad 0 only.
 */
#include "runtime/input/screen_pads.h"

#include "runtime/input/input_system.h"

namespace zev::input {

ui::ScreenPads ScreenPadsOf(InputSystem* input) {
  if (input == nullptr) return {};
  return {
      [input](uint32_t pad) { return input->ScreenButtons(pad); },
      [input](const std::vector<int>& keep_keys) { return input->TakeScreenPresses(0, keep_keys); },
      [input](int close_key) { input->HandScreenPressesToTitle(close_key); },
  };
}

}  // namespace zev::input
