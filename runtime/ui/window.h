// The application's window on SDL2: title, full screen, DPI, listeners for window events and for
// input (ordered by z-order, higher first), and the presenter that draws into it.
//
// Threads: everything here runs on the UI thread, except RequestClose (any thread) and the size
// and DPI getters (any thread, values as of the last event).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace zev::ui {

class Presenter;
class Window;
class WindowedAppContext;

struct UIEvent {
  explicit UIEvent(Window* w) : window(w) {}
  Window* window;
};

// Opened, DPI and resize events; is_initial marks the one sent while the window opens.
struct UISetupEvent : UIEvent {
  UISetupEvent(Window* w, bool initial) : UIEvent(w), is_initial(initial) {}
  bool is_initial;
};

// The window moved to another display, or the displays changed.
struct MonitorUpdateEvent : UIEvent {
  MonitorUpdateEvent(Window* w, int index) : UIEvent(w), display_index(index) {}
  int display_index;
};

// A file dropped on the window.
struct FileDropEvent : UIEvent {
  FileDropEvent(Window* w, std::string p) : UIEvent(w), path(std::move(p)) {}
  std::string path;
};

// A key or text event. key_code is SDL's key code; sdl_event is the event it came from.
struct KeyEvent : UIEvent {
  KeyEvent(Window* w, const SDL_Event* e, int32_t code, bool down, bool rep)
      : UIEvent(w), sdl_event(e), key_code(code), is_down(down), repeat(rep) {}
  const SDL_Event* sdl_event;
  int32_t key_code;
  bool is_down;
  bool repeat;
  // A listener that consumed the event sets this; listeners of lower z-order then do not see it.
  bool handled = false;
};

// A mouse event (button, motion or wheel), with the SDL event it came from.
struct MouseEvent : UIEvent {
  MouseEvent(Window* w, const SDL_Event* e) : UIEvent(w), sdl_event(e) {}
  const SDL_Event* sdl_event;
  bool handled = false;
};

// Window events, in this order of operations.
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void OnOpened(UISetupEvent& /*e*/) {}
  // The user (or RequestClose, or a quit signal) asks the window to close.
  virtual void OnClosing(UIEvent& /*e*/) {}
  // Every raw SDL event of the window before the window acts on it; false makes the window
  // ignore it.
  virtual bool OnRawEvent(const SDL_Event& /*e*/) { return true; }
  virtual void OnMonitorUpdate(MonitorUpdateEvent& /*e*/) {}
  virtual void OnFileDrop(FileDropEvent& /*e*/) {}
  virtual void OnDpiChanged(UISetupEvent& /*e*/) {}
  virtual void OnResize(UISetupEvent& /*e*/) {}
  virtual void OnGotFocus(UIEvent& /*e*/) {}
  virtual void OnLostFocus(UIEvent& /*e*/) {}
  virtual void OnClosed(UIEvent& /*e*/) {}
};

class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;
  virtual void OnKeyDown(KeyEvent& /*e*/) {}
  virtual void OnKeyUp(KeyEvent& /*e*/) {}
  virtual void OnKeyChar(KeyEvent& /*e*/) {}
  virtual void OnMouse(MouseEvent& /*e*/) {}
};

// The window's life: not yet opened, open in one of four shapes, or closing.
enum class WindowState : uint32_t {
  kNotOpened = 0,
  kOpen = 1,
  kMinimized = 2,
  kMaximized = 3,
  kFullscreen = 4,
  kClosed = 5,
};

class Window {
 public:
  static constexpr uint32_t kBaseDpi = 96;

  // A window object for the context, not yet shown; none when the context is not an SDL context
  // (logged). Open shows it.
  static std::unique_ptr<Window> Create(WindowedAppContext& context, std::string title,
                                        uint32_t width, uint32_t height);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Windows opened from now on carry an OpenGL surface (the GL graphics system asks for it in its
  // set-up, before the window exists). Process-wide.
  static void SetOpenGLSurfaces(bool enabled);

  // Whether the mouse cursor shows over the window (it does until told otherwise); applied when
  // the window opens, if it is not open yet.
  void SetCursorVisible(bool visible);
  bool cursor_visible() const { return cursor_visible_; }

  // Why no window can be opened here, in words for the player; empty when one can. Asked before
  // anything starts SDL's video: without a display SDL would fall back to drawing off screen, a
  // run nobody sees. SDL_VIDEODRIVER=offscreen or dummy asks for that and is always allowed.
  // When XDG_RUNTIME_DIR is not set no compositor can be reached, so the display servers are
  // tried without it (which also keeps their client library from complaining on the terminal).
  static std::string WhyNoDisplay();

  WindowedAppContext& app_context() const { return context_; }
  SDL_Window* sdl_window() const { return sdl_window_; }

  const std::string& title() const { return title_; }
  void SetTitle(std::string title);

  // Listeners are told in the order added; first puts this one ahead of every other, for one
  // whose OnClosing must run although a later one's may end the process (the app's does).
  void AddListener(WindowListener* listener, bool first = false);
  void RemoveListener(WindowListener* listener);
  // Higher z-order sees input first; a handled event stops there.
  void AddInputListener(WindowInputListener* listener, uint32_t z_order);
  void RemoveInputListener(WindowInputListener* listener);

  // Full screen covers the display at the desktop's mode. Before Open the wish is kept and
  // applied when the window opens.
  void SetFullscreen(bool fullscreen);
  bool IsFullscreen() const;

  // Creates and shows the window; sends OnOpened, then OnDpiChanged and OnResize marked initial.
  // False (logged) when SDL cannot create it.
  bool Open();

  // Asks the window to close through the same path as the user closing it: the listeners'
  // OnClosing runs on the UI thread from the message loop. Any thread.
  void RequestClose();

  // The presenter drawing into this window (none detaches the current one).
  void SetPresenter(Presenter* presenter);
  Presenter* presenter() const { return presenter_; }

  WindowState state() const { return state_.load(); }
  // The client area in pixels (0 before Open).
  uint32_t GetActualPhysicalWidth() const { return width_.load(); }
  uint32_t GetActualPhysicalHeight() const { return height_.load(); }
  // The display's DPI; kBaseDpi when the display reports none.
  uint32_t GetDpi() const { return dpi_.load(); }
  // Uses this DPI instead of the display's report (displays that report a wrong value) and sends
  // OnDpiChanged and OnResize. 0 returns to the display's value.
  void OverrideDpi(uint32_t dpi);

 private:
  Window(WindowedAppContext& context, std::string title, uint32_t width, uint32_t height);
  void HandleEvent(const SDL_Event& event);
  void HandleWindowEvent(const SDL_Event& event);
  void DispatchKey(const SDL_Event& event);
  void DispatchMouse(const SDL_Event& event);
  void DispatchClosing();
  void UpdateSize();
  void UpdateDpi();
  void UpdateState();
  void SendDpiAndResize(bool initial);

  WindowedAppContext& context_;
  std::string title_;
  uint32_t desired_width_;
  uint32_t desired_height_;
  bool fullscreen_wish_ = false;
  bool cursor_visible_ = true;
  bool video_started_ = false;
  SDL_Window* sdl_window_ = nullptr;
  uint32_t sdl_window_id_ = 0;
  uint64_t event_handler_id_ = 0;
  Presenter* presenter_ = nullptr;
  std::vector<WindowListener*> listeners_;
  std::vector<std::pair<uint32_t, WindowInputListener*>> input_listeners_;  // z-order descending
  std::atomic<WindowState> state_{WindowState::kNotOpened};
  std::atomic<uint32_t> width_{0};
  std::atomic<uint32_t> height_{0};
  std::atomic<uint32_t> dpi_{kBaseDpi};
  uint32_t dpi_override_ = 0;
};

}  // namespace zev::ui
