// Key taps pushed into the window's own event queue at given frames, for tests that drive the
// program as a keyboard does (the key_taps flag): each tap is a key-down and a key-up event, as
// SDL delivers them from the keyboard, so they take the whole path a real key press takes (the
// overlays, the key binds, the input system). Taps of one frame all arrive between two frames.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/ui/window.h"

namespace zev::ui {

class SDLWindowedAppContext;

class KeyTaps : public WindowListener {
 public:
  struct Tap {
    SDL_Scancode key;
    uint64_t after_frame;  // pushed once this frame has been presented
  };

  // Reads the entries ("KEY@N": an SDL scancode name as the [keyboard] table takes it, in any
  // case, and a frame from 1); a malformed entry is logged naming it and left out.
  static std::vector<Tap> Parse(const std::vector<std::string>& entries);

  // From the key_taps flag: none when it is empty. The window must be open; the object must be
  // destroyed before it.
  static std::unique_ptr<KeyTaps> FromFlags(Window* window);

  KeyTaps(Window* window, std::vector<Tap> taps);
  ~KeyTaps() override;
  KeyTaps(const KeyTaps&) = delete;
  KeyTaps& operator=(const KeyTaps&) = delete;

  // The longest a frame waits for the loop to take its taps. Only a loop that stalls (or a path
  // nobody foresaw) meets it; the taps are still queued and the title goes on.
  static constexpr std::chrono::seconds kTakeLimit{2};

  // The window is closing: the loop serves no more events (the app's close ends the process), so
  // no frame waits for its taps from now on, and later frames tap nothing.
  void OnClosing(UIEvent& e) override;

 private:
  // At the present of `frame` (presenting thread): queues that frame's taps and waits until the
  // window's message loop has handed every one of them to its listeners, the window closes, or
  // kTakeLimit passes. A marker that cannot be queued is not waited for.
  void OnPresent(uint64_t frame);
  // Queues one event of a tap, logging one it could not queue.
  void Push(SDL_Event& event, uint64_t frame);

  Window* window_;
  SDLWindowedAppContext* context_;
  std::vector<Tap> taps_;
  uint32_t marker_type_ = 0;  // an SDL user event queued behind a frame's taps
  uint64_t handler_id_ = 0;
  uint64_t listener_id_ = 0;
  std::mutex mutex_;
  std::condition_variable handled_;
  uint64_t markers_sent_ = 0;
  uint64_t markers_handled_ = 0;
  bool closing_ = false;
};

}  // namespace zev::ui
