/*
 * Keeps the process's key binds in one list and runs their actions from key events. A key name is
 * turned into an SDL key code once, at registration, so an event is matched by comparing codes.
 * The list has no lock, so registration and events must stay on one thread.
 */
#include "runtime/ui/key_binds.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include "runtime/logging/logging.h"
#include "runtime/ui/ui_log.h"
#include "runtime/ui/window.h"

namespace zev::ui {
namespace {

struct Registered {
  KeyBind bind;
  int32_t code;
};

// Allocated once and never freed, so a bind can still be removed while static objects are being
// destroyed.
std::vector<Registered>& binds() {
  static auto* list = new std::vector<Registered>();
  return *list;
}

}  // namespace

int32_t KeyCodeFromName(std::string_view key) {
  struct Named {
    std::string_view name;
    int32_t code;
  };
  static constexpr Named kNames[] = {
      {"Backtick", SDLK_BACKQUOTE}, {"Escape", SDLK_ESCAPE}, {"Tab", SDLK_TAB},
      {"Enter", SDLK_RETURN},       {"Space", SDLK_SPACE},
  };
  // These names match exactly: "enter" falls through to SDL, which calls that key "Return", and
  // comes back unknown.
  for (const Named& n : kNames) {
    if (n.name == key) return n.code;
  }
  if (key.empty()) return SDLK_UNKNOWN;
  // SDL's names ("F3", "A", "1", ...) are matched without regard to case.
  return SDL_GetKeyFromName(std::string(key).c_str());
}

bool RegisterBind(std::string name, std::string key, std::string description,
                  std::function<void()> action) {
  const int32_t code = KeyCodeFromName(key);
  if (code == SDLK_UNKNOWN) {
    ZEV_LOG_ERROR(UiLogCategory(), "Key bind '{}': unknown key name '{}'", name, key);
    return false;
  }
  // Runs only after the key is known, so a refused replacement leaves the old bind in place; an
  // accepted one moves to the end.
  UnregisterBind(name);
  binds().push_back(
      {{std::move(name), std::move(key), std::move(description), std::move(action)}, code});
  return true;
}

void UnregisterBind(std::string_view name) {
  std::erase_if(binds(), [name](const Registered& r) { return r.bind.name == name; });
}

std::vector<KeyBind> ListBinds() {
  std::vector<KeyBind> out;
  for (const Registered& r : binds()) out.push_back(r.bind);
  return out;
}

bool ProcessKeyEvent(KeyEvent& e) {
  if (!e.is_down || e.repeat || e.key_code == SDLK_UNKNOWN) return false;
  // Copies the matching actions first: an action may register or remove binds.
  std::vector<std::function<void()>> actions;
  for (const Registered& r : binds()) {
    if (r.code == e.key_code) actions.push_back(r.bind.action);
  }
  for (auto& action : actions) {
    if (action) action();
  }
  if (!actions.empty()) e.handled = true;
  return !actions.empty();
}

}  // namespace zev::ui
