/*
 * Opens an SDL window and turns SDL's events into calls on the registered listeners. Open starts
 * SDL's video, creates the window and registers HandleEvent with the application context; an event
 * then passes a filter, the listeners' OnRawEvent and the dispatcher for its kind, while a quit
 * signal goes straight to closing. The Update methods cache state, size and DPI from SDL for the
 * getters. Closing only notifies the listeners: the SDL window lives until the destructor.
 */
#include "runtime/ui/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "runtime/logging/logging.h"
#include "runtime/ui/presenter.h"
#include "runtime/ui/ui_log.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev::ui {
namespace {

// Open reads it for the surface flag and UpdateSize to choose its size query, so it has to be
// settled before a window opens.
std::atomic<bool> g_opengl_surfaces{false};

}  // namespace

void Window::SetOpenGLSurfaces(bool enabled) { g_opengl_surfaces = enabled; }

std::string Window::WhyNoDisplay() {
  // A variable set to an empty string counts as not set.
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
  };
  if (set("SDL_VIDEODRIVER")) {
    const std::string asked = std::getenv("SDL_VIDEODRIVER");
    if (asked == "offscreen" || asked == "dummy") return {};
  } else if (!set("XDG_RUNTIME_DIR")) {
    // SDL tries the drivers in this order. The hint outlasts the trial below, so it applies to a
    // later Open as well.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
  }
  std::string why;
  // Starting video for real is the test, and the driver SDL settled on shows whether it fell back
  // to an off-screen one. A successful start is undone at once, so the trial leaves no video start
  // behind.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
  } else {
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") why = "only an off-screen display was found";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (why.empty()) return {};
  const std::string where = set("DISPLAY")
                                ? fmt::format("the display '{}' cannot be reached ({})",
                                              std::getenv("DISPLAY"), why)
                                : std::string("DISPLAY is not set");
  return "no window can be opened: " + where +
         ". To run without a window, set SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";
}

std::unique_ptr<Window> Window::Create(WindowedAppContext& context, std::string title,
                                       uint32_t width, uint32_t height) {
  // Open and the destructor static_cast the context to the SDL type, which is valid only because
  // of this check.
  if (dynamic_cast<SDLWindowedAppContext*>(&context) == nullptr) {
    ZEV_LOG_ERROR(UiLogCategory(), "A window needs an SDL application context");
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(context, std::move(title), width, height));
}

Window::Window(WindowedAppContext& context, std::string title, uint32_t width, uint32_t height)
    : context_(context), title_(std::move(title)), desired_width_(width), desired_height_(height) {}

// Undoes Open in reverse: the presenter lets go while the SDL window still exists, the handler is
// removed because its lambda holds this, and video stops last. video_started_ is kept apart from
// the window, so a failed window creation still gives back its video start.
Window::~Window() {
  if (presenter_) presenter_->SetWindow(nullptr);
  if (event_handler_id_) {
    static_cast<SDLWindowedAppContext&>(context_).RemoveEventHandler(event_handler_id_);
  }
  if (sdl_window_) SDL_DestroyWindow(sdl_window_);
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::SetTitle(std::string title) {
  title_ = std::move(title);
  if (sdl_window_) SDL_SetWindowTitle(sdl_window_, title_.c_str());
}

void Window::AddListener(WindowListener* listener, bool first) {
  // A listener already in the list keeps its place, whatever first says, so it is told once per
  // event.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.insert(first ? listeners_.begin() : listeners_.end(), listener);
  }
}

void Window::RemoveListener(WindowListener* listener) { std::erase(listeners_, listener); }

void Window::AddInputListener(WindowInputListener* listener, uint32_t z_order) {
  // Removing first makes a second registration a move to the new z-order instead of a double
  // entry.
  RemoveInputListener(listener);
  // Stable: among equal z-orders the earlier registration sees input first.
  auto it = std::find_if(input_listeners_.begin(), input_listeners_.end(),
                         [z_order](const auto& l) { return l.first < z_order; });
  // Goes in before the first lower z-order: 20 added to 30, 20, 10 lands between the old 20 and
  // the 10. DispatchKey and DispatchMouse rely on this descending order.
  input_listeners_.insert(it, {z_order, listener});
}

void Window::RemoveInputListener(WindowInputListener* listener) {
  std::erase_if(input_listeners_, [listener](const auto& l) { return l.second == listener; });
}

void Window::SetFullscreen(bool fullscreen) {
  fullscreen_wish_ = fullscreen;
  if (!sdl_window_) return;
  if (SDL_SetWindowFullscreen(sdl_window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    ZEV_LOG_WARN(UiLogCategory(), "Could not {} full screen: {}", fullscreen ? "enter" : "leave",
                 SDL_GetError());
  }
  // Read back from SDL instead of assumed, so after a refused switch state_ still tells what the
  // window really is.
  UpdateState();
  UpdateSize();
}

void Window::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
  // SDL hides the cursor over its windows only, so elsewhere on the desktop it stays.
  if (sdl_window_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool Window::IsFullscreen() const {
  if (!sdl_window_) return fullscreen_wish_;
  // SDL's desktop full-screen flag contains this bit, so the test covers that mode too.
  return (SDL_GetWindowFlags(sdl_window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool Window::Open() {
  // A second call succeeds without sending OnOpened again.
  if (sdl_window_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    ZEV_LOG_ERROR(UiLogCategory(), "SDL video failed to start: {}", SDL_GetError());
    return false;
  }
  video_started_ = true;
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
  if (g_opengl_surfaces) flags |= SDL_WINDOW_OPENGL;
  if (fullscreen_wish_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl_window_ =
      SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       static_cast<int>(desired_width_), static_cast<int>(desired_height_), flags);
  if (!sdl_window_) {
    ZEV_LOG_ERROR(UiLogCategory(), "SDL could not create the window: {}", SDL_GetError());
    return false;
  }
  ZEV_LOG_DEBUG(UiLogCategory(), "Window opened ({}x{})", desired_width_, desired_height_);
  // Needed before the handler is registered, since HandleEvent compares event ids with it.
  sdl_window_id_ = SDL_GetWindowID(sdl_window_);
  SDL_ShowCursor(cursor_visible_ ? SDL_ENABLE : SDL_DISABLE);
  event_handler_id_ = static_cast<SDLWindowedAppContext&>(context_).AddEventHandler(
      [this](const SDL_Event& e) { HandleEvent(e); });
  // Cached before OnOpened goes out, so a listener can already read the state, size and DPI there.
  UpdateState();
  UpdateSize();
  UpdateDpi();
  {
    UISetupEvent e(this, true);
    // Loops over a copy, here and in the other dispatches, so a listener may add or remove
    // listeners from its callback. One removed midway is still called in this round and must stay
    // alive until it ends.
    for (WindowListener* l : std::vector(listeners_)) l->OnOpened(e);
  }
  SendDpiAndResize(true);
  return true;
}

void Window::RequestClose() {
  // The same event SDL sends when the user closes the window, so both take one path.
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  // HandleEvent drops window events with another id, so the request has to carry this one.
  event.window.windowID = sdl_window_id_;
  if (SDL_PushEvent(&event) < 0) {
    ZEV_LOG_ERROR(UiLogCategory(), "Could not queue the window close: {}", SDL_GetError());
  }
}

void Window::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  // The old presenter lets go before the new one takes the window. The pointer is not owned:
  // detach a presenter before destroying it, because this method and the destructor still call it.
  if (presenter_) presenter_->SetWindow(nullptr);
  presenter_ = presenter;
  if (presenter_) presenter_->SetWindow(this);
}

void Window::OverrideDpi(uint32_t dpi) {
  dpi_override_ = dpi;
  // With 0 the override is off and UpdateDpi asks the display again. Before Open the value is kept
  // but no listener is told.
  UpdateDpi();
  SendDpiAndResize(false);
}

void Window::HandleEvent(const SDL_Event& event) {
  if (!sdl_window_) return;
  // This first switch only filters. Types it does not name end here, which is why the default of
  // the second switch can only be a mouse event.
  switch (event.type) {
    case SDL_QUIT: {
      // A quit signal (SIGINT, SIGTERM) ends the run like closing the window.
      DispatchClosing();
      return;
    }
    case SDL_WINDOWEVENT:
      if (event.window.windowID != sdl_window_id_) return;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Id 0 passes as well: SDL sends it when none of its windows has the keyboard focus.
      if (event.key.windowID != sdl_window_id_ && event.key.windowID != 0) return;
      break;
    case SDL_TEXTINPUT:
      if (event.text.windowID != sdl_window_id_ && event.text.windowID != 0) return;
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      break;
    case SDL_DROPFILE:
      break;
    case SDL_DISPLAYEVENT:
      break;
    default:
      return;
  }
  for (WindowListener* l : std::vector(listeners_)) {
    // The first refusal ends the event at once, so later listeners do not get its OnRawEvent
    // either.
    if (!l->OnRawEvent(event)) return;
  }
  switch (event.type) {
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      DispatchKey(event);
      break;
    case SDL_DROPFILE: {
      // The event copies the path into its own string, so SDL's buffer, which the receiver has to
      // free, can go before the listeners run.
      FileDropEvent e(this, event.drop.file ? event.drop.file : "");
      SDL_free(event.drop.file);
      for (WindowListener* l : std::vector(listeners_)) l->OnFileDrop(e);
      break;
    }
    case SDL_DISPLAYEVENT: {
      MonitorUpdateEvent e(this, static_cast<int>(event.display.display));
      for (WindowListener* l : std::vector(listeners_)) l->OnMonitorUpdate(e);
      UpdateDpi();
      SendDpiAndResize(false);
      break;
    }
    default:
      DispatchMouse(event);
      break;
  }
}

void Window::HandleWindowEvent(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      DispatchClosing();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      // Refreshed before OnResize, so listeners read current values. Minimizing, maximizing and
      // restoring arrive as OnResize too, so the size may be the same as before.
      UpdateState();
      UpdateSize();
      UISetupEvent e(this, false);
      for (WindowListener* l : std::vector(listeners_)) l->OnResize(e);
      break;
    }
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
      MonitorUpdateEvent e(this, event.window.data1);
      // Told before the DPI is read again: inside OnMonitorUpdate, GetDpi still gives the old
      // value, and OnDpiChanged follows with the new one.
      for (WindowListener* l : std::vector(listeners_)) l->OnMonitorUpdate(e);
      UpdateDpi();
      SendDpiAndResize(false);
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
      UIEvent e(this);
      for (WindowListener* l : std::vector(listeners_)) l->OnGotFocus(e);
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      UIEvent e(this);
      for (WindowListener* l : std::vector(listeners_)) l->OnLostFocus(e);
      break;
    }
    default:
      break;
  }
}

// Only passes the wish on; nothing here destroys the window, so acting on it is up to the
// listeners.
void Window::DispatchClosing() {
  if (state_ == WindowState::kClosed) return;
  UIEvent e(this);
  for (WindowListener* l : std::vector(listeners_)) l->OnClosing(e);
}

void Window::DispatchKey(const SDL_Event& event) {
  // A text event does not fill the key part of SDL's union, so its key code is 0 and repeat false.
  // is_down is false as well, hence text is tested first below, or it would go out as a key
  // release.
  const bool text = event.type == SDL_TEXTINPUT;
  KeyEvent e(this, &event, text ? 0 : event.key.keysym.sym, event.type == SDL_KEYDOWN,
             !text && event.key.repeat != 0);
  for (auto& [order, listener] : std::vector(input_listeners_)) {
    if (text) {
      listener->OnKeyChar(e);
    } else if (e.is_down) {
      listener->OnKeyDown(e);
    } else {
      listener->OnKeyUp(e);
    }
    if (e.handled) break;
  }
}

void Window::DispatchMouse(const SDL_Event& event) {
  MouseEvent e(this, &event);
  // One event object goes down the list, so handled set by a listener ends the loop for those of
  // lower z-order.
  for (auto& [order, listener] : std::vector(input_listeners_)) {
    listener->OnMouse(e);
    if (e.handled) break;
  }
}

void Window::UpdateSize() {
  if (!sdl_window_) return;
  int w = 0;
  int h = 0;
  // Both queries give pixels, not SDL's window units: on a high-DPI display scaled by 2, a 1280 x
  // 720 window can be 2560 x 1440 pixels.
  if (g_opengl_surfaces) {
    SDL_GL_GetDrawableSize(sdl_window_, &w, &h);
  } else {
    SDL_GetWindowSizeInPixels(sdl_window_, &w, &h);
  }
  width_ = static_cast<uint32_t>(std::max(w, 0));
  height_ = static_cast<uint32_t>(std::max(h, 0));
}

void Window::UpdateDpi() {
  if (dpi_override_ != 0) {
    dpi_ = dpi_override_;
    return;
  }
  float ddpi = 0.0f;
  const int display = sdl_window_ ? SDL_GetWindowDisplayIndex(sdl_window_) : -1;
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f) {
    // Rounds to the nearest whole DPI: 95.6 becomes 96.
    dpi_ = static_cast<uint32_t>(ddpi + 0.5f);
  } else {
    dpi_ = kBaseDpi;  // the offscreen and dummy drivers report none
  }
}

void Window::UpdateState() {
  if (!sdl_window_) return;
  const uint32_t flags = SDL_GetWindowFlags(sdl_window_);
  // SDL can set several of these flags at once and the order of the tests decides: a minimized
  // full-screen window counts as kFullscreen.
  if (flags & SDL_WINDOW_FULLSCREEN) {
    state_ = WindowState::kFullscreen;
  } else if (flags & SDL_WINDOW_MINIMIZED) {
    state_ = WindowState::kMinimized;
  } else if (flags & SDL_WINDOW_MAXIMIZED) {
    state_ = WindowState::kMaximized;
  } else {
    state_ = WindowState::kOpen;
  }
}

void Window::SendDpiAndResize(bool initial) {
  if (!sdl_window_) return;
  UISetupEvent e(this, initial);
  // Two separate rounds, so every listener has heard of the DPI before any of them handles the
  // resize.
  for (WindowListener* l : std::vector(listeners_)) l->OnDpiChanged(e);
  for (WindowListener* l : std::vector(listeners_)) l->OnResize(e);
}

}  // namespace zev::ui
