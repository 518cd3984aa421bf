#include "runtime/ui/key_taps.h"

#include <charconv>

#include "runtime/base/frame_events.h"
#include "runtime/base/quoted_text.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/ui/ui_log.h"
#include "runtime/ui/window.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev::ui {

std::vector<KeyTaps::Tap> KeyTaps::Parse(const std::vector<std::string>& entries) {
  std::vector<Tap> taps;
  for (const std::string& entry : entries) {
    const size_t at = entry.rfind('@');
    const std::string name = entry.substr(0, at);
    const SDL_Scancode key =
        at == std::string::npos ? SDL_SCANCODE_UNKNOWN : SDL_GetScancodeFromName(name.c_str());
    uint64_t frame = 0;
    const char* first = entry.data() + (at == std::string::npos ? entry.size() : at + 1);
    const char* last = entry.data() + entry.size();
    const auto [end, ec] = std::from_chars(first, last, frame);
    if (key == SDL_SCANCODE_UNKNOWN || ec != std::errc() || end != last || frame == 0) {
      ZEV_LOG_ERROR(UiLogCategory(),
                    "key_taps: '{}' refused: write a key name, '@' and a frame from 1 (Down@120)",
                    text::Quote(entry));
      continue;
    }
    taps.push_back({key, frame});
  }
  return taps;
}

std::unique_ptr<KeyTaps> KeyTaps::FromFlags(Window* window) {
  if (cvars::key_taps.empty() || window == nullptr) return nullptr;
  std::vector<Tap> taps = Parse(cvars::key_taps);
  if (taps.empty()) return nullptr;
  return std::make_unique<KeyTaps>(window, std::move(taps));
}

KeyTaps::KeyTaps(Window* window, std::vector<Tap> taps)
    : window_(window),
      context_(dynamic_cast<SDLWindowedAppContext*>(&window->app_context())),
      taps_(std::move(taps)) {
  marker_type_ = SDL_RegisterEvents(1);
  if (context_ == nullptr || marker_type_ == static_cast<uint32_t>(-1)) {
    ZEV_LOG_ERROR(UiLogCategory(), "key_taps: the window has no SDL event queue; no key is tapped");
    return;
  }
  // Added after the window's own handler: the marker reaches this one once every event queued
  // before it has been through all of them.
  handler_id_ = context_->AddEventHandler([this](const SDL_Event& event) {
    if (event.type != marker_type_) return;
    {
      std::lock_guard lock(mutex_);
      ++markers_handled_;
    }
    handled_.notify_all();
  });
  // Ahead of the app, whose close stops the title (and waits for it) without returning: a frame
  // waiting for its taps must be let go first.
  window_->AddListener(this, /*first=*/true);
  listener_id_ = frame::AddPresentListener([this](uint64_t frame) { OnPresent(frame); });
}

KeyTaps::~KeyTaps() {
  if (listener_id_) frame::RemovePresentListener(listener_id_);
  if (handler_id_) {
    window_->RemoveListener(this);
    context_->RemoveEventHandler(handler_id_);
  }
}

void KeyTaps::OnClosing(UIEvent& /*e*/) {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  handled_.notify_all();
}

void KeyTaps::Push(SDL_Event& event, uint64_t frame) {
  if (const int pushed = SDL_PushEvent(&event); pushed != 1) {
    ZEV_LOG_ERROR(UiLogCategory(), "key_taps: a tap after frame {} was not queued ({})", frame,
                  pushed == 0 ? "an event filter dropped it" : SDL_GetError());
  }
}

void KeyTaps::OnPresent(uint64_t frame) {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
  }
  bool any = false;
  for (const Tap& tap : taps_) {
    if (tap.after_frame != frame) continue;
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.windowID = SDL_GetWindowID(window_->sdl_window());
      event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.scancode = tap.key;
      event.key.keysym.sym = SDL_GetKeyFromScancode(tap.key);
      Push(event, frame);
      // A key that types a character sends its text after the key-down, as SDL does while text
      // input is on, so a text field takes a tap as it takes a real key.
      const SDL_Keycode code = event.key.keysym.sym;
      if (type == SDL_KEYDOWN && code >= 0x20 && code < 0x7F) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = event.key.windowID;
        text.text.text[0] = static_cast<char>(code);
        Push(text, frame);
      }
    }
    any = true;
  }
  if (!any) return;
  SDL_Event marker{};
  marker.type = marker_type_;
  // Counted once queued: the loop cannot hand on a marker that never reached its queue.
  if (const int pushed = SDL_PushEvent(&marker); pushed != 1) {
    ZEV_LOG_ERROR(UiLogCategory(),
                  "key_taps: the marker after frame {} was not queued ({}); not waiting for the "
                  "taps to be taken",
                  frame, pushed == 0 ? "an event filter dropped it" : SDL_GetError());
    return;
  }
  uint64_t sent;
  {
    std::lock_guard lock(mutex_);
    sent = ++markers_sent_;
  }
  context_->CallInUIThreadDeferred([] {});  // wakes a loop that sleeps between looks at SDL
  ZEV_LOG_INFO(UiLogCategory(), "key_taps: keys tapped after frame {}", frame);
  std::unique_lock lock(mutex_);
  if (!handled_.wait_for(lock, kTakeLimit,
                         [&] { return markers_handled_ >= sent || closing_; })) {
    ZEV_LOG_WARN(UiLogCategory(),
                 "key_taps: the taps after frame {} were not taken within {} s; going on",
                 frame, kTakeLimit.count());
  }
}

}  // namespace zev::ui
