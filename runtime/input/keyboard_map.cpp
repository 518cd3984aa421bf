/*
 * Turns held keyboard keys into a pad state, using a table that lists the scancodes driving each
 * pad input. The table starts from built-in defaults, and LoadKeyboardMap replaces entries from
 * the [keyboard] section of a parsed configuration. The finished map goes into one mutex-guarded
 * instance, and CurrentKeyboardMap hands out copies of it. Apply and StickKeysAsDpad work only on
 * the map they are called on and a vector of held flags indexed by SDL scancode, so they take no
 * lock.
 */
#include "runtime/input/keyboard_map.h"

#include <SDL2/SDL_keyboard.h>
#include <toml++/toml.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "runtime/base/filesystem.h"
#include "runtime/cvar/config_file.h"
#include "runtime/cvar/cvar.h"
#include "runtime/input/input_system.h"
#include "runtime/input/pad_timeline.h"
#include "runtime/base/quoted_text.h"
#include "runtime/logging/logging.h"

namespace zev::input {
namespace {

// Configuration key names, indexed by PadInput value: the loader uses a name's position here
// directly as the index into scancodes. The order must therefore match the enumeration, or a
// configured key would drive another input.
constexpr std::string_view kInputNames[kPadInputCount] = {
    "a", "b", "x", "y", "start", "back", "left_shoulder", "right_shoulder", "left_trigger",
    "right_trigger", "left_thumb", "right_thumb", "dpad_up", "dpad_down", "dpad_left",
    "dpad_right", "left_stick_up", "left_stick_down", "left_stick_left", "left_stick_right",
    "right_stick_up", "right_stick_down", "right_stick_left", "right_stick_right",
};

constexpr std::string_view kSection = "keyboard";

// The table belongs to this reader, not to the flag registry.
const bool section_registered = [] {
  // Runs during static initialization, so the section is registered before main reads any
  // configuration.
  cvar::RegisterConfigSection(std::string(kSection));
  return true;
}();

struct Shared {
  std::mutex mutex;
  KeyboardMap map = KeyboardMap::Defaults();
};

// Allocated on first use and never deleted, so a thread or static destructor that asks for the map
// during exit still finds a live mutex.
Shared& shared() {
  static Shared* s = new Shared();
  return *s;
}

void Set(KeyboardMap& map, PadInput input, std::initializer_list<SDL_Scancode> codes) {
  auto& list = map.scancodes[static_cast<size_t>(input)];
  list.clear();
  for (SDL_Scancode code : codes) list.push_back(static_cast<int>(code));
}

// True when at least one of the codes is down. A code that is negative or past the end of the
// vector counts as released, so a short or empty vector is valid input.
bool Held(const std::vector<bool>& held, const std::vector<int>& codes) {
  for (int code : codes) {
    if (code >= 0 && static_cast<size_t>(code) < held.size() && held[code]) return true;
  }
  return false;
}

}  // namespace

// The thumb-stick clicks and the four D-pad directions are given no keys here; they need a
// configuration entry to be reachable through Apply.
KeyboardMap KeyboardMap::Defaults() {
  KeyboardMap map;
  Set(map, PadInput::kA, {SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN});
  Set(map, PadInput::kB, {SDL_SCANCODE_BACKSPACE});
  Set(map, PadInput::kX, {SDL_SCANCODE_F});
  Set(map, PadInput::kY, {SDL_SCANCODE_R});
  Set(map, PadInput::kStart, {SDL_SCANCODE_ESCAPE});
  Set(map, PadInput::kBack, {SDL_SCANCODE_TAB});
  Set(map, PadInput::kLeftShoulder, {SDL_SCANCODE_Q});
  Set(map, PadInput::kRightShoulder, {SDL_SCANCODE_E});
  Set(map, PadInput::kLeftTrigger, {SDL_SCANCODE_LSHIFT});
  Set(map, PadInput::kRightTrigger, {SDL_SCANCODE_RSHIFT});
  Set(map, PadInput::kLeftStickUp, {SDL_SCANCODE_W, SDL_SCANCODE_UP});
  Set(map, PadInput::kLeftStickDown, {SDL_SCANCODE_S, SDL_SCANCODE_DOWN});
  Set(map, PadInput::kLeftStickLeft, {SDL_SCANCODE_A, SDL_SCANCODE_LEFT});
  Set(map, PadInput::kLeftStickRight, {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT});
  Set(map, PadInput::kRightStickUp, {SDL_SCANCODE_I, SDL_SCANCODE_KP_8});
  Set(map, PadInput::kRightStickDown, {SDL_SCANCODE_K, SDL_SCANCODE_KP_2});
  Set(map, PadInput::kRightStickLeft, {SDL_SCANCODE_J, SDL_SCANCODE_KP_4});
  Set(map, PadInput::kRightStickRight, {SDL_SCANCODE_L, SDL_SCANCODE_KP_6});
  return map;
}

kernel::XINPUT_GAMEPAD KeyboardMap::Apply(const std::vector<bool>& held) const {
  auto on = [&](PadInput input) { return Held(held, scancodes[static_cast<size_t>(input)]); };
  auto axis = [&](PadInput negative, PadInput positive) {
    // Opposite keys cancel: both held gives 32767 - 32767 = 0. The negative key alone gives
    // -32767, so both directions have equal reach and the result always fits int16_t.
    return static_cast<int16_t>((on(positive) ? 32767 : 0) - (on(negative) ? 32767 : 0));
  };
  struct ButtonInput {
    PadInput input;
    uint16_t mask;
  };
  static constexpr ButtonInput kButtons[] = {
      {PadInput::kA, kernel::kXInputA},
      {PadInput::kB, kernel::kXInputB},
      {PadInput::kX, kernel::kXInputX},
      {PadInput::kY, kernel::kXInputY},
      {PadInput::kStart, kernel::kXInputStart},
      {PadInput::kBack, kernel::kXInputBack},
      {PadInput::kLeftShoulder, kernel::kXInputLeftShoulder},
      {PadInput::kRightShoulder, kernel::kXInputRightShoulder},
      {PadInput::kLeftThumb, kernel::kXInputLeftThumb},
      {PadInput::kRightThumb, kernel::kXInputRightThumb},
      {PadInput::kDpadUp, kernel::kXInputDpadUp},
      {PadInput::kDpadDown, kernel::kXInputDpadDown},
      {PadInput::kDpadLeft, kernel::kXInputDpadLeft},
      {PadInput::kDpadRight, kernel::kXInputDpadRight},
  };
  kernel::XINPUT_GAMEPAD pad{};
  for (const auto& b : kButtons) {
    if (on(b.input)) pad.wButtons |= b.mask;
  }
  // A key has no travel, so a trigger is either fully pulled (255) or at rest.
  pad.bLeftTrigger = on(PadInput::kLeftTrigger) ? 255 : 0;
  pad.bRightTrigger = on(PadInput::kRightTrigger) ? 255 : 0;
  pad.sThumbLX = axis(PadInput::kLeftStickLeft, PadInput::kLeftStickRight);
  pad.sThumbLY = axis(PadInput::kLeftStickDown, PadInput::kLeftStickUp);
  pad.sThumbRX = axis(PadInput::kRightStickLeft, PadInput::kRightStickRight);
  pad.sThumbRY = axis(PadInput::kRightStickDown, PadInput::kRightStickUp);
  return pad;
}

// Gives the left stick's keys as D-pad bits; keys mapped to the D-pad inputs themselves are not
// looked at. Unlike the axes in Apply, opposites do not cancel: with the default map, W and S
// together set both the up and down bits.
uint16_t KeyboardMap::StickKeysAsDpad(const std::vector<bool>& held) const {
  static constexpr std::pair<PadInput, uint16_t> kDirections[] = {
      {PadInput::kLeftStickUp, kernel::kXInputDpadUp},
      {PadInput::kLeftStickDown, kernel::kXInputDpadDown},
      {PadInput::kLeftStickLeft, kernel::kXInputDpadLeft},
      {PadInput::kLeftStickRight, kernel::kXInputDpadRight},
  };
  uint16_t buttons = 0;
  for (const auto& [input, mask] : kDirections) {
    if (Held(held, scancodes[static_cast<size_t>(input)])) buttons |= mask;
  }
  return buttons;
}

// Returns a copy made under the lock, so the caller's map does not change when a later load
// replaces the shared one.
KeyboardMap CurrentKeyboardMap() {
  auto& s = shared();
  std::lock_guard lock(s.mutex);
  return s.map;
}

// Starts from the defaults rather than the current map, so an entry removed from the file returns
// to its default keys on the next load. A rejected entry makes the result false, but the valid
// entries still take effect. Without a [keyboard] section the defaults are installed and the
// result is true.
bool LoadKeyboardMap(const cvar::ConfigFile& config) {
  (void)section_registered;
  KeyboardMap map = KeyboardMap::Defaults();
  bool clean = true;
  const std::string file_name = path_to_utf8(config.path.filename());
  // The flag registry reports the file's syntax errors; the reader dropped only the broken
  // lines, so a mistake elsewhere in the file does not cost the whole table.
  if (const toml::table* table = config.Section(kSection)) {
    for (const auto& [key, node] : *table) {
      const auto line = node.source().begin.line;
      const std::string name(key.str());
      size_t index = 0;
      while (index < kPadInputCount && kInputNames[index] != name) ++index;
      if (index == kPadInputCount) {
        // Only the logging depends on List(); the entry is rejected and the result is false either
        // way.
        if (config.bad_lines.List()) {
          ZEV_LOG_ERROR(InputLogCategory(), "{}:{}: [keyboard] has no pad input '{}'", file_name,
                        line, text::Quote(name));
        }
        clean = false;
        continue;
      }
      // A single string and a list take the same path from here. An empty list passes both checks
      // and leaves the input with no keys.
      std::vector<std::string> key_names;
      bool typed = true;
      if (const auto* text = node.as_string()) {
        key_names.push_back(text->get());
      } else if (const auto* array = node.as_array()) {
        for (const auto& item : *array) {
          if (const auto* item_text = item.as_string()) {
            key_names.push_back(item_text->get());
          } else {
            typed = false;
          }
        }
      } else {
        typed = false;
      }
      if (!typed) {
        if (config.bad_lines.List()) {
          ZEV_LOG_ERROR(InputLogCategory(),
                        "{}:{}: [keyboard] {} must be a key name or a list of key names; its "
                        "default keys stay",
                        file_name, line, name);
        }
        clean = false;
        continue;
      }
      // Codes are collected apart from the map, so one unknown name discards the whole entry and
      // not just that key.
      std::vector<int> codes;
      bool known = true;
      for (const auto& key_name : key_names) {
        const SDL_Scancode code = SDL_GetScancodeFromName(key_name.c_str());
        if (code == SDL_SCANCODE_UNKNOWN) {
          if (config.bad_lines.List()) {
            ZEV_LOG_ERROR(InputLogCategory(),
                          "{}:{}: [keyboard] {}: unknown key '{}'; its default keys stay",
                          file_name, line, name, text::Quote(key_name));
          }
          known = false;
          break;
        }
        codes.push_back(static_cast<int>(code));
      }
      if (!known) {
        clean = false;
        continue;
      }
      // Replaces the default list instead of adding to it: a = "Z" means Space and Return no
      // longer press A. Keys shared between inputs are not detected: b = "F" makes F press both B
      // and X, because X keeps its default.
      map.scancodes[index] = std::move(codes);
    }
  }
  // The lock is taken only for the final move, so parsing and logging never hold up
  // CurrentKeyboardMap, and a reader gets either the old map or the complete new one.
  auto& s = shared();
  std::lock_guard lock(s.mutex);
  s.map = std::move(map);
  return clean;
}

}  // namespace zev::input
