// The input system: four pad slots for the console's pad service (runtime/kernel/xinput.h).
//
// Sources, one of:
// - devices: SDL2 game controllers take the lowest free slot in the order they connect (so the
//   first is pad 0), hot-plug included; the keyboard also drives pad 0 (its key map is in
//   docs/input.md and the configuration file's [keyboard] table). Events arrive on the UI thread
//   through the attached window's message loop.
// - replay: with the input_replay flag, a timeline file drives the four pads frame by frame
//   (frames counted by presents), and the devices are not read at all.
//
// The shell's input-active callback gates the devices: while it says false, every connected pad
// reads at rest. It is asked on the UI thread as events arrive. A replay is never gated, so a
// replayed run is the same whatever overlay is open.
//
// Threads: AttachWindow, SetActiveCallback and HandleEvent run on the UI thread; GetState and
// SetState on any thread (the title polls from its own).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "runtime/kernel/xinput.h"

union SDL_Event;

namespace zev::ui {
class Window;
}

namespace zev::input {

class InputSystem {
 public:
  // While an input system exists, it is the one the pad service asks (the newest one when
  // several exist).
  InputSystem();
  virtual ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Starts taking keyboard and game-controller events from the window's message loop (the window
  // must belong to an SDL application context). Opens SDL's game-controller subsystem. Does
  // nothing during a replay. UI thread.
  virtual void AttachWindow(ui::Window* window) = 0;

  // The shell's question whether the title's input is active. None: always active. UI thread.
  virtual void SetActiveCallback(std::function<bool()> callback) = 0;
  // A system screen (sign-in, achievements, gamer card) is shown: its pads' input goes to the
  // screen, so the title reads replayed pads at rest too, as it reads the devices under the
  // screen. Other overlays never hold a replay back. The input-active callback is asked again
  // (the screens are the shell's, which changed them), and once none is shown the presses a
  // closed screen handed on (HandScreenPressesToTitle) go to the title. UI thread.
  virtual void SetSystemScreenShown(bool /*shown*/) {}

  // One SDL event from the message loop (AttachWindow routes them here). UI thread.
  virtual void HandleEvent(const SDL_Event& event) = 0;

  // The pad's state as XInputGetState gives it (kernel::kErrorSuccess or
  // kErrorDeviceNotConnected; user is 0..3). Each call is a sample, and every press of a key or
  // button since the previous one shows: a tap between two frames reads as held at the next
  // sample and released at the one after, and three taps are held, released, held, released,
  // held over the next five samples (zev::PressSampler). The presses of one pad (and for pad 0
  // of the keyboard too) show in the order they were made, one a sample. Any thread.
  virtual uint32_t GetState(uint32_t user, kernel::XINPUT_STATE* state) = 0;
  // The buttons of the pad's device (or the keyboard, for pad 0) for the shell's own screens,
  // whether or not the title's input is active: a sample of its own, taken as GetState takes the
  // title's, so a screen sees every press. A screen coming up (SetSystemScreenShown) sees none of
  // the presses made before. 0 for a pad without a device; during a replay, the replayed pad's
  // buttons. Any thread.
  virtual uint16_t ScreenButtons(uint32_t user) { (void)user; return 0; }
  // The screens' sample gives up the presses of the pad (for pad 0, the keyboard's too) it has
  // not shown yet and returns the buttons of each, oldest first, as a sample would show it alone:
  // a screen applies them at once, ahead of the text field the key typed after them opens, or
  // drops them, as the keys its field took. For pad 0, the presses of `keep_keys` (scancodes in
  // the order typed: the keys typed after the field's start or end) stay, when they are the
  // newest presses waiting; and the keys still down read released until they go up, so a key
  // given up here is not found held as the screen's press. Any thread.
  virtual std::vector<uint16_t> TakeScreenPresses(uint32_t user,
                                                  const std::vector<int>& keep_keys) {
    (void)user;
    (void)keep_keys;
    return {};
  }
  // A screen closed: the presses its sample has not shown yet were typed after the press that
  // closed it, so they are the title's, which takes them once no screen is up
  // (SetSystemScreenShown(false)), in order, as if its input had been active when they were
  // typed. close_key: the screen closed on that key (an SDL scancode) read outside its sample
  // (Escape), so of pad 0's presses only those typed after that key's press are handed on; -1:
  // it closed on a button of its sample (B, Back). Any thread.
  virtual void HandScreenPressesToTitle(int close_key) { (void)close_key; }
  // Sets the pad's motors as XInputSetState does. Any thread.
  virtual uint32_t SetState(uint32_t user, const kernel::XINPUT_VIBRATION& vibration) = 0;

 protected:
  // Stops the pad service from asking this system, waiting for a call in progress. A derived
  // destructor calls it first, before its own members come apart.
  void Withdraw();
};

// The input system of this runtime. without_devices: never open the keyboard or game controllers
// (tools and tests); the pads are then driven by a replay or stay disconnected. When the
// input_replay flag names a timeline, it is read now: a missing or malformed file is logged
// ("file:line: what") and gives none, which the caller treats as a failed start-up.
std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool without_devices);

// Calls fn(context, system) with the current input system (null when none exists), keeping it
// alive meanwhile. For the pad service, which polls every frame: nothing is allocated.
void WithCurrentInputSystem(void (*fn)(void* context, InputSystem* system), void* context);
// The same for any callable taking the system (a lambda's captures stay on the caller's stack).
template <typename Fn>
void WithCurrentInputSystem(Fn&& fn) {
  WithCurrentInputSystem(
      [](void* context, InputSystem* system) {
        (*static_cast<std::remove_reference_t<Fn>*>(context))(system);
      },
      static_cast<void*>(&fn));
}

}  // namespace zev::input
