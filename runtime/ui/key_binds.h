// Named key binds: a key (by name) runs an action when pressed in the window. The application
// registers its binds at start and removes them at teardown; the window's key events reach them
// through ProcessKeyEvent.
//
// Key names: "F1" to "F12", "Backtick", "Escape", "Tab", "Enter", "Space", a letter or digit, or
// any name SDL knows (SDL_GetKeyFromName). UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::ui {

struct KeyEvent;

struct KeyBind {
  std::string name;
  std::string key;
  std::string description;
  std::function<void()> action;
};

// Adds or replaces the bind called name. False (logged, nothing registered) when the key name is
// unknown.
bool RegisterBind(std::string name, std::string key, std::string description,
                  std::function<void()> action);
// Removes the bind; no effect when none has that name.
void UnregisterBind(std::string_view name);
// The registered binds, in registration order (for help texts).
std::vector<KeyBind> ListBinds();

// Runs the actions of the binds on the event's key for a first press (not on release or key
// repeat). Returns whether a bind ran; the event is then marked handled.
bool ProcessKeyEvent(KeyEvent& e);

// SDL's key code for a key name; 0 (SDLK_UNKNOWN) for an unknown name.
int32_t KeyCodeFromName(std::string_view key);

}  // namespace zev::ui
