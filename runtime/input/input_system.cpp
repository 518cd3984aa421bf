#include "runtime/input/input_system.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/base/frame_events.h"
#include "runtime/base/press_sampler.h"
#include "runtime/base/quoted_text.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/input/keyboard_map.h"
#include "runtime/input/pad_timeline.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/window.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev::input {
namespace {

// Longest rumble SDL keeps up (it caps longer requests at this).
constexpr uint32_t kRumbleMilliseconds = 0xFFFF;

int16_t NegateAxis(int16_t value) {
  // SDL's y axes grow downwards, the console's upwards; -(-32768) does not fit.
  return value == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-value);
}

uint8_t TriggerFromAxis(int16_t value) {
  return value <= 0 ? 0 : static_cast<uint8_t>(value >> 7);
}

uint16_t ButtonMask(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A: return kernel::kXInputA;
    case SDL_CONTROLLER_BUTTON_B: return kernel::kXInputB;
    case SDL_CONTROLLER_BUTTON_X: return kernel::kXInputX;
    case SDL_CONTROLLER_BUTTON_Y: return kernel::kXInputY;
    case SDL_CONTROLLER_BUTTON_BACK: return kernel::kXInputBack;
    case SDL_CONTROLLER_BUTTON_START: return kernel::kXInputStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return kernel::kXInputLeftThumb;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return kernel::kXInputRightThumb;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return kernel::kXInputLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return kernel::kXInputRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return kernel::kXInputDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kernel::kXInputDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kernel::kXInputDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kernel::kXInputDpadRight;
    default: return 0;
  }
}

void ApplyAxis(kernel::XINPUT_GAMEPAD& pad, uint8_t axis, int16_t value) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: pad.sThumbLX = value; break;
    case SDL_CONTROLLER_AXIS_LEFTY: pad.sThumbLY = NegateAxis(value); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: pad.sThumbRX = value; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: pad.sThumbRY = NegateAxis(value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: pad.bLeftTrigger = TriggerFromAxis(value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: pad.bRightTrigger = TriggerFromAxis(value); break;
    default: break;
  }
}

// Pad 0 with both keyboard and controller: buttons of either, the larger trigger, and the
// keyboard's stick where a key deflects it.
kernel::XINPUT_GAMEPAD Merge(const kernel::XINPUT_GAMEPAD& keys, const kernel::XINPUT_GAMEPAD& pad) {
  kernel::XINPUT_GAMEPAD out = pad;
  out.wButtons |= keys.wButtons;
  out.bLeftTrigger = std::max(out.bLeftTrigger, keys.bLeftTrigger);
  out.bRightTrigger = std::max(out.bRightTrigger, keys.bRightTrigger);
  if (keys.sThumbLX || keys.sThumbLY) {
    out.sThumbLX = keys.sThumbLX;
    out.sThumbLY = keys.sThumbLY;
  }
  if (keys.sThumbRX || keys.sThumbRY) {
    out.sThumbRX = keys.sThumbRX;
    out.sThumbRY = keys.sThumbRY;
  }
  return out;
}

// The keys the map gives a pad input, by scancode.
std::vector<bool> MappedKeys(const KeyboardMap& map) {
  std::vector<bool> mapped(SDL_NUM_SCANCODES, false);
  for (const std::vector<int>& keys : map.scancodes) {
    for (const int key : keys) {
      if (key >= 0 && key < SDL_NUM_SCANCODES) mapped[static_cast<size_t>(key)] = true;
    }
  }
  return mapped;
}

// Inputs of one pad's sampler: its 16 buttons by bit, and for pad 0 the keyboard's keys by
// scancode after them, so the presses of keys and buttons there keep one order.
constexpr size_t kButtonInputs = 16;
constexpr size_t KeyInput(size_t scancode) { return kButtonInputs + scancode; }

// The presses one reader of the pads has not seen yet, one sampler per pad. The title (GetState)
// and the shell's screens (ScreenButtons) sample the same keys and buttons, each at its own pace.
// chords: presses made while another is down may show with it (the title's sticks go diagonal);
// the screens' lists take every press in a sample of its own, in order.
struct Reader {
  explicit Reader(bool chords) {
    pads.reserve(kernel::kXInputMaxUsers);
    pads.emplace_back(kButtonInputs + SDL_NUM_SCANCODES, chords);
    for (uint32_t user = 1; user < kernel::kXInputMaxUsers; ++user) {
      pads.emplace_back(kButtonInputs, chords);
    }
  }
  PressSampler& keys() { return pads[0]; }
  std::vector<PressSampler> pads;
};

class DefaultInputSystem final : public InputSystem {
 public:
  DefaultInputSystem(bool without_devices, std::optional<PadTimeline> replay)
      : without_devices_(without_devices), replay_(std::move(replay)) {}
  ~DefaultInputSystem() override;

  void AttachWindow(ui::Window* window) override;
  void SetActiveCallback(std::function<bool()> callback) override {
    active_callback_ = std::move(callback);
  }
  void SetSystemScreenShown(bool shown) override;
  void HandleEvent(const SDL_Event& event) override;
  uint32_t GetState(uint32_t user, kernel::XINPUT_STATE* state) override;
  uint16_t ScreenButtons(uint32_t user) override;
  std::vector<uint16_t> TakeScreenPresses(uint32_t user,
                                          const std::vector<int>& keep_keys) override;
  void HandScreenPressesToTitle(int close_key) override;
  uint32_t SetState(uint32_t user, const kernel::XINPUT_VIBRATION& vibration) override;

 private:
  struct Slot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    kernel::XINPUT_GAMEPAD pad{};  // sticks and triggers; the buttons are the readers'
  };
  // What the title last read of a pad, to number its packets.
  struct Reported {
    bool connected = false;
    kernel::XINPUT_GAMEPAD pad{};
    uint32_t packet = 0;
  };

  void OpenController(int device_index);  // mutex_ held
  void CloseController(SDL_JoystickID instance);  // mutex_ held
  void FillFreeSlots();  // mutex_ held
  Slot* FindSlot(SDL_JoystickID instance);  // mutex_ held
  // A key or button went down or up; the title counts the press only while its input is active.
  void KeyEvent(size_t scancode, bool down);  // mutex_ held
  void ButtonEvent(size_t slot, uint16_t mask, bool down);  // mutex_ held
  // One sample of the pad by `reader`: the slot's sticks and triggers with the reader's buttons,
  // and for pad 0 the keyboard through the key map.
  kernel::XINPUT_GAMEPAD Sample(Reader& reader, uint32_t user);  // mutex_ held
  // The reader drops the presses of the pad it has not seen (and the keyboard's, for pad 0).
  void ForgetOwed(Reader& reader, uint32_t user);  // mutex_ held

  const bool without_devices_;
  const std::optional<PadTimeline> replay_;
  std::function<bool()> active_callback_;  // UI thread only
  std::atomic<bool> system_screen_{false};

  ui::SDLWindowedAppContext* context_ = nullptr;
  uint64_t handler_id_ = 0;
  bool controllers_started_ = false;

  std::atomic<bool> active_{true};
  std::mutex mutex_;  // guards everything below
  bool keyboard_attached_ = false;
  Reader title_{true};
  Reader screens_{false};
  // The keys a keyboard sample shows, kept here so a sample allocates nothing.
  std::vector<bool> sampled_keys_ = std::vector<bool>(SDL_NUM_SCANCODES, false);
  bool sampled_keys_clear_ = true;  // every one of sampled_keys_ is false
  KeyboardMap key_map_ = CurrentKeyboardMap();
  std::vector<bool> mapped_keys_ = MappedKeys(key_map_);  // by scancode
  std::array<Slot, kernel::kXInputMaxUsers> slots_;
  std::array<Reported, kernel::kXInputMaxUsers> reported_;
  // Presses a closed screen handed to the title, by pad: its sampler's inputs, oldest first.
  std::array<std::vector<uint16_t>, kernel::kXInputMaxUsers> handed_;
};

DefaultInputSystem::~DefaultInputSystem() {
  Withdraw();
  if (context_ && handler_id_) context_->RemoveEventHandler(handler_id_);
  {
    std::lock_guard lock(mutex_);
    for (auto& slot : slots_) {
      if (slot.controller) SDL_GameControllerClose(slot.controller);
      slot = Slot();
    }
  }
  if (controllers_started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void DefaultInputSystem::AttachWindow(ui::Window* window) {
  if (replay_ || without_devices_ || window == nullptr) return;
  auto* context = dynamic_cast<ui::SDLWindowedAppContext*>(&window->app_context());
  if (context == nullptr) {
    ZEV_LOG_ERROR(InputLogCategory(), "The window has no SDL context; the keyboard and pads are not read");
    return;
  }
  if (context_ == nullptr) {
    context_ = context;
    handler_id_ = context_->AddEventHandler([this](const SDL_Event& e) { HandleEvent(e); });
  }
  if (!controllers_started_) {
    // Already connected controllers arrive as device-added events on the next pump.
    controllers_started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!controllers_started_) {
      ZEV_LOG_WARN(InputLogCategory(), "Game controllers unavailable ({}); the keyboard still drives pad 0",
                   SDL_GetError());
    }
  }
  std::lock_guard lock(mutex_);
  keyboard_attached_ = true;
}

void DefaultInputSystem::HandleEvent(const SDL_Event& event) {
  if (replay_ || without_devices_) return;
  if (active_callback_) active_.store(active_callback_());
  std::lock_guard lock(mutex_);
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (event.key.keysym.scancode >= 0 && event.key.keysym.scancode < SDL_NUM_SCANCODES) {
        KeyEvent(static_cast<size_t>(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
      }
      break;
    case SDL_WINDOWEVENT:
      // Keys released while another window has the focus never report their release; a press
      // just before the player left is dropped with them.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        for (Reader* reader : {&title_, &screens_}) {
          for (size_t key = 0; key < SDL_NUM_SCANCODES; ++key) reader->keys().Forget(KeyInput(key));
        }
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (controllers_started_) OpenController(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(event.cdevice.which);
      FillFreeSlots();
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (Slot* slot = FindSlot(event.caxis.which)) ApplyAxis(slot->pad, event.caxis.axis, event.caxis.value);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Slot* slot = FindSlot(event.cbutton.which)) {
        ButtonEvent(static_cast<size_t>(slot - slots_.data()), ButtonMask(event.cbutton.button),
                    event.type == SDL_CONTROLLERBUTTONDOWN);
      }
      break;
    default:
      break;
  }
}

void DefaultInputSystem::KeyEvent(size_t scancode, bool down) {
  // A press the title's input does not take (an overlay has it) is not kept for later; the
  // screens take every press. A key the map leaves unmapped gives nothing to show: its presses
  // are not kept either, so they never hold up the next press of a key that counts.
  if (down) {
    const bool mapped = mapped_keys_[scancode];
    title_.keys().Press(KeyInput(scancode), mapped && active_.load());
    screens_.keys().Press(KeyInput(scancode), mapped);
  } else {
    title_.keys().Release(KeyInput(scancode));
    screens_.keys().Release(KeyInput(scancode));
  }
}

void DefaultInputSystem::ButtonEvent(size_t slot, uint16_t mask, bool down) {
  for (size_t bit = 0; bit < 16; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (down) {
      title_.pads[slot].Press(bit, active_.load());
      screens_.pads[slot].Press(bit);
    } else {
      title_.pads[slot].Release(bit);
      screens_.pads[slot].Release(bit);
    }
  }
}

kernel::XINPUT_GAMEPAD DefaultInputSystem::Sample(Reader& reader, uint32_t user) {
  PressSampler& sampler = reader.pads[user];
  sampler.Sample();
  kernel::XINPUT_GAMEPAD pad = slots_[user].pad;
  pad.wButtons = 0;
  for (size_t bit = 0; bit < kButtonInputs; ++bit) {
    if (sampler.shown(bit)) pad.wButtons |= static_cast<uint16_t>(1u << bit);
  }
  if (user != 0 || !keyboard_attached_) return pad;
  // A sample that shows nothing leaves every key released: kept so, the keys need no new copy.
  if (sampler.shows_any() || !sampled_keys_clear_) {
    for (size_t i = 0; i < sampled_keys_.size(); ++i) sampled_keys_[i] = sampler.shown(KeyInput(i));
    sampled_keys_clear_ = !sampler.shows_any();
  }
  return Merge(key_map_.Apply(sampled_keys_), pad);
}

void DefaultInputSystem::ForgetOwed(Reader& reader, uint32_t user) {
  reader.pads[user].ForgetOwed();
}

void DefaultInputSystem::SetSystemScreenShown(bool shown) {
  // Otherwise the title's input would wait for the next event to learn the screen went.
  if (active_callback_) active_.store(active_callback_());
  std::lock_guard lock(mutex_);
  // A screen coming up sees none of the presses made before it.
  if (shown && !system_screen_.load()) {
    for (uint32_t user = 0; user < kernel::kXInputMaxUsers; ++user) ForgetOwed(screens_, user);
  }
  for (uint32_t user = 0; user < kernel::kXInputMaxUsers; ++user) {
    if (!shown && active_.load()) {
      for (const uint16_t input : handed_[user]) title_.pads[user].Owe(input);
    }
    if (!shown || !system_screen_.load()) handed_[user].clear();
  }
  system_screen_.store(shown);
}

DefaultInputSystem::Slot* DefaultInputSystem::FindSlot(SDL_JoystickID instance) {
  for (auto& slot : slots_) {
    if (slot.controller && slot.instance == instance) return &slot;
  }
  return nullptr;
}

void DefaultInputSystem::OpenController(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device_index);
  if (instance < 0 || FindSlot(instance)) return;
  Slot* free_slot = nullptr;
  for (auto& slot : slots_) {
    if (!slot.controller) {
      free_slot = &slot;
      break;
    }
  }
  if (!free_slot) return;  // a fifth pad waits for a free slot (FillFreeSlots)
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (!controller) {
    ZEV_LOG_WARN(InputLogCategory(), "Game controller {} cannot be opened: {}", device_index, SDL_GetError());
    return;
  }
  free_slot->controller = controller;
  free_slot->instance = instance;
  free_slot->pad = {};
  for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) {
    ApplyAxis(free_slot->pad, static_cast<uint8_t>(axis),
              SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis)));
  }
  const auto slot_index = free_slot - slots_.data();
  for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
    if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(button))) {
      // Held as it connects: down, but no press of the player's.
      const uint16_t mask = ButtonMask(static_cast<uint8_t>(button));
      for (size_t bit = 0; bit < 16; ++bit) {
        if ((mask & (1u << bit)) == 0) continue;
        title_.pads[static_cast<size_t>(slot_index)].Press(bit, false);
        screens_.pads[static_cast<size_t>(slot_index)].Press(bit, false);
      }
    }
  }
  const char* name = SDL_GameControllerName(controller);
  // The name is the device's own, from its driver or firmware: quoted like any outside text.
  ZEV_LOG_INFO(InputLogCategory(), "Pad {}: '{}' connected", slot_index,
               text::Quote(name ? name : "game controller"));
}

void DefaultInputSystem::CloseController(SDL_JoystickID instance) {
  Slot* slot = FindSlot(instance);
  if (!slot) return;
  ZEV_LOG_INFO(InputLogCategory(), "Pad {}: disconnected", slot - slots_.data());
  SDL_GameControllerClose(slot->controller);
  *slot = Slot();
  const auto index = static_cast<size_t>(slot - slots_.data());
  for (Reader* reader : {&title_, &screens_}) {
    for (size_t bit = 0; bit < kButtonInputs; ++bit) reader->pads[index].Forget(bit);
  }
}

void DefaultInputSystem::FillFreeSlots() {
  if (!controllers_started_) return;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) OpenController(i);
}

uint16_t DefaultInputSystem::ScreenButtons(uint32_t user) {
  if (user >= kernel::kXInputMaxUsers) return 0;
  std::lock_guard lock(mutex_);
  if (replay_) {
    // The replayed pads are the devices: overlays over the title read them too.
    const auto replayed = replay_->StateAt(frame::PresentedFrames() + 1, user);
    return replayed.connected ? replayed.pad.wButtons : 0;
  }
  const uint16_t buttons = Sample(screens_, user).wButtons;
  if (user != 0 || !keyboard_attached_) return buttons;
  // The screens' lists move with the keys of the stick's up and down (the arrow keys), which
  // thus keep their place among the other keys' presses.
  return static_cast<uint16_t>(buttons | key_map_.StickKeysAsDpad(sampled_keys_));
}

std::vector<uint16_t> DefaultInputSystem::TakeScreenPresses(uint32_t user,
                                                             const std::vector<int>& keep_keys) {
  if (user >= kernel::kXInputMaxUsers) return {};
  std::lock_guard lock(mutex_);
  PressSampler& sampler = screens_.pads[user];
  // The newest presses waiting, walked back, are the kept keys' (a key the map leaves alone was
  // never kept waiting), with a pad's presses made meanwhile; the first that is not ends them.
  size_t kept = 0;
  auto key = keep_keys.rbegin();
  for (size_t i = sampler.owed_count(); user == 0 && i-- > 0;) {
    while (key != keep_keys.rend() &&
           (*key < 0 || *key >= SDL_NUM_SCANCODES || !mapped_keys_[static_cast<size_t>(*key)])) {
      ++key;
    }
    if (key == keep_keys.rend()) break;
    const size_t input = sampler.owed_input(i);
    if (input >= kButtonInputs) {
      if (input != KeyInput(static_cast<size_t>(*key))) break;
      ++key;
    }
    ++kept;
  }
  std::vector<uint16_t> taken;
  std::vector<bool> alone(SDL_NUM_SCANCODES, false);
  for (size_t i = 0; i + kept < sampler.owed_count(); ++i) {
    const size_t input = sampler.owed_input(i);
    if (input < kButtonInputs) {
      taken.push_back(static_cast<uint16_t>(1u << input));
      continue;
    }
    // A key as ScreenButtons shows it held alone: its pad buttons, and a stick key's d-pad.
    alone[input - kButtonInputs] = true;
    taken.push_back(static_cast<uint16_t>(key_map_.Apply(alone).wButtons |
                                          key_map_.StickKeysAsDpad(alone)));
    alone[input - kButtonInputs] = false;
  }
  sampler.ForgetOldest(taken.size());
  if (user == 0) {
    for (size_t scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
      sampler.Mute(KeyInput(scancode));
    }
  }
  return taken;
}

void DefaultInputSystem::HandScreenPressesToTitle(int close_key) {
  std::lock_guard lock(mutex_);
  for (uint32_t user = 0; user < kernel::kXInputMaxUsers; ++user) {
    PressSampler& sampler = screens_.pads[user];
    size_t first = 0;
    if (user == 0 && close_key >= 0 && close_key < SDL_NUM_SCANCODES) {
      // The closing key's press, when it still waits, parts the presses typed before it from
      // those after. When it does not, the sample has shown it, so all that wait came after; a
      // key the map leaves alone never waits, so nothing tells where it fell: none go.
      const size_t closing = KeyInput(static_cast<size_t>(close_key));
      first = mapped_keys_[static_cast<size_t>(close_key)] ? 0 : sampler.owed_count();
      for (size_t i = 0; i < sampler.owed_count(); ++i) {
        if (sampler.owed_input(i) == closing) {
          first = i + 1;
          break;
        }
      }
    }
    for (size_t i = first; i < sampler.owed_count(); ++i) {
      handed_[user].push_back(static_cast<uint16_t>(sampler.owed_input(i)));
    }
    sampler.ForgetOwed();
  }
}

uint32_t DefaultInputSystem::GetState(uint32_t user, kernel::XINPUT_STATE* state) {
  if (user >= kernel::kXInputMaxUsers || state == nullptr) return kernel::kErrorBadArguments;
  std::lock_guard lock(mutex_);
  if (replay_) {
    const auto replayed = replay_->StateAt(frame::PresentedFrames() + 1, user);
    *state = {};
    if (!replayed.connected) return kernel::kErrorDeviceNotConnected;
    state->dwPacketNumber = replayed.sequence;
    if (!system_screen_.load()) state->Gamepad = replayed.pad;
    return kernel::kErrorSuccess;
  }
  const bool connected = slots_[user].controller != nullptr || (user == 0 && keyboard_attached_);
  kernel::XINPUT_GAMEPAD pad{};
  if (connected && active_.load()) {
    pad = Sample(title_, user);
  } else {
    ForgetOwed(title_, user);
  }
  Reported& reported = reported_[user];
  if (connected != reported.connected || !(pad == reported.pad)) ++reported.packet;
  reported.connected = connected;
  reported.pad = pad;
  *state = {};
  if (!connected) return kernel::kErrorDeviceNotConnected;
  state->dwPacketNumber = reported.packet;
  state->Gamepad = pad;
  return kernel::kErrorSuccess;
}

uint32_t DefaultInputSystem::SetState(uint32_t user, const kernel::XINPUT_VIBRATION& vibration) {
  if (user >= kernel::kXInputMaxUsers) return kernel::kErrorBadArguments;
  std::lock_guard lock(mutex_);
  if (replay_) {
    return replay_->StateAt(frame::PresentedFrames() + 1, user).connected
               ? kernel::kErrorSuccess
               : kernel::kErrorDeviceNotConnected;
  }
  const Slot& slot = slots_[user];
  if (slot.controller) {
    if (SDL_GameControllerHasRumble(slot.controller)) {
      SDL_GameControllerRumble(slot.controller, vibration.wLeftMotorSpeed,
                               vibration.wRightMotorSpeed, kRumbleMilliseconds);
    }
    return kernel::kErrorSuccess;
  }
  return user == 0 && keyboard_attached_ ? kernel::kErrorSuccess
                                         : kernel::kErrorDeviceNotConnected;
}

}  // namespace

std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool without_devices) {
  std::optional<PadTimeline> replay;
  if (!cvars::input_replay.empty()) {
    replay = LoadPadTimeline(cvars::input_replay);
    if (!replay) return nullptr;
    ZEV_LOG_INFO(InputLogCategory(), "Pads replay the input timeline '{}'",
                 text::Quote(cvars::input_replay));
  }
  return std::make_unique<DefaultInputSystem>(without_devices, std::move(replay));
}

}  // namespace zev::input
