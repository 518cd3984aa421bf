// Helpers for the window and overlay tests: a headless SDL context and synthetic key presses.
#pragma once

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>

#include "runtime/ui/window.h"
#include "runtime/ui/windowed_app_context.h"

namespace prismora::test {

// Headless video unless the run chose a driver (CTest sets offscreen).
inline void UseHeadlessVideo() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

inline std::unique_ptr<zev::ui::SDLWindowedAppContext> MakeContext() {
  UseHeadlessVideo();
  auto context = std::make_unique<zev::ui::SDLWindowedAppContext>();
  if (!context->Initialize()) return nullptr;
  return context;
}

// Queues a key press and release on the window, as SDL delivers them from the keyboard.
inline void PressKey(zev::ui::Window& window, SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(window.sdl_window());
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
  }
}

// Queues a tap of the key on the window's event queue as a keyboard types it: down, the
// character it types (as SDL sends it while text input is on), up.
inline void TypeKey(SDL_Scancode scancode) {
  const SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    if (type == SDL_KEYDOWN && key >= 0x20 && key < 0x7F) {
      SDL_Event text{};
      text.type = SDL_TEXTINPUT;
      text.text.text[0] = static_cast<char>(key);
      SDL_PushEvent(&text);
    }
  }
}

// A key going down or up as the window hands it to an input listener (an overlay layer).
inline void FeedKey(zev::ui::WindowInputListener& listener, SDL_Scancode scancode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  zev::ui::KeyEvent key(nullptr, &e, e.key.keysym.sym, down, false);
  if (down) {
    listener.OnKeyDown(key);
  } else {
    listener.OnKeyUp(key);
  }
}

// Text a key types, as the window hands it to an input listener after the key goes down.
inline void FeedText(zev::ui::WindowInputListener& listener, const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  zev::ui::KeyEvent key(nullptr, &e, 0, false, false);
  listener.OnKeyChar(key);
}

}  // namespace prismora::test
